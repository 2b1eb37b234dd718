// The one atomic writer: what a replacement keeps of the old file, what every
// failure leaves behind (nothing but the old target), the no-replace mode and
// writers that write through the temporary file's path.

#include <Common/AtomicFile.h>
#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using common::AtomicFile;
using common::AtomicFileOptions;

// The braces pick the iterator-range constructor, so each char becomes one byte and zero bytes
// inside the text are kept.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A file that cannot be opened reads as an empty string, so a lost target shows up as a mismatch
// with the expected text, not as an exception.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next line runs. An existing file is truncated in place and keeps its inode and permission
// bits.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Uses lstat, so a symbolic link would report its own bits, not those of its target. The mask
// 07777 keeps setuid, setgid and sticky beside the nine rwx bits. If lstat fails, the check is
// recorded and the zeroed struct gives 0.
mode_t permissionsOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
}

// Sets the process umask for the life of the object.
class ScopedUmask {
public:
    // umask() can only be read by setting it, so the one call both installs the new mask and hands
    // back the old one for the destructor. The mask belongs to the whole process, not to this
    // object's scope.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    // A copy would restore the old mask a second time, possibly while another mask is meant to be
    // in force.
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// GoogleTest builds a new fixture object for each test, so each one has its own scratch directory.
// That lets the tests compare the complete list of names, which exposes any stray temporary file.
class AtomicFileTest : public ::testing::Test {
protected:
    // Every name in `directory`, hidden ones included, sorted.
    static std::vector<std::string> namesIn(const fs::path& directory) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order; sorting lets the result be compared with a
        // literal list, which must then be written in sorted order too.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> names() const { return namesIn(scratch.path()); }
    fs::path at(const std::string& name) const { return scratch.path() / name; }

    common::ScratchDirectory scratch{"common-test"};
};

TEST_F(AtomicFileTest, ReplacementKeepsThePermissionBitsOfTheTarget) {
    for (const bool sync : {true, false}) {
        // The read-only 0444 is in the list because a replacement needs write access to the
        // directory, not to the old file.
        for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}, mode_t{0444}}) {
            const fs::path target = at("kept.bin");
            writeText(target, "old");
            // The mode is set after writing, since a read-only file could not be opened for
            // writing, and with chmod because the umask does not cut its bits.
            ASSERT_EQ(::chmod(target.c_str(), mode), 0);
            std::string error;
            ASSERT_TRUE(common::replaceFileAtomically(target, bytesOf("new"), error, {.syncToDisk = sync})) << error;
            EXPECT_EQ(contentOf(target), "new");
            EXPECT_EQ(permissionsOf(target), mode) << std::oct << mode << " sync " << sync;
            EXPECT_EQ(names(), std::vector<std::string>{"kept.bin"});
            // The next round must create the file afresh: after 0444 an ordinary user could not
            // reopen it for writing.
            fs::remove(target);
        }
    }
}

TEST_F(AtomicFileTest, ANewFileGetsTheUsualPermissionsOrTheOnesAskedFor) {
    // With this mask the usual creation mode 0666 becomes 0666 & ~027 = 0640, which is what a new
    // file has to show below.
    const ScopedUmask mask(027);
    std::string error;
    ASSERT_TRUE(common::replaceFileAtomically(at("new.bin"), bytesOf("x"), error)) << error;
    EXPECT_EQ(permissionsOf(at("new.bin")), mode_t{0640});

    // 0604 tells asked-for bits from masked ones: run through the umask it would shrink to 0604 &
    // 0750 = 0600.
    ASSERT_TRUE(common::replaceFileAtomically(at("asked.bin"), bytesOf("x"), error, {.permissions = 0604})) << error;
    EXPECT_EQ(permissionsOf(at("asked.bin")), mode_t{0604});
    // Asked-for bits win over those of the file being replaced.
    ASSERT_TRUE(common::replaceFileAtomically(at("new.bin"), bytesOf("y"), error, {.permissions = 0600})) << error;
    // The file had 0640 from the first write, so 0600 can only come from the option.
    EXPECT_EQ(permissionsOf(at("new.bin")), mode_t{0600});
    EXPECT_EQ(names(), (std::vector<std::string>{"asked.bin", "new.bin"}));
}

TEST_F(AtomicFileTest, FailedWritesKeepTheTargetAndLeaveNoTemporary) {
    writeText(at("old.bin"), "old");
    fs::create_directory(at("folder"));
    // Gives the folder an entry, so the later listing shows both that its content survived and
    // that no temporary was left inside it.
    writeText(at("folder") / "inside", "inside");
    struct Case {
        const char* name;
        fs::path target;
    };
    // Each target fails for a different reason: no parent directory, a directory in the target's
    // place, and a parent that is a regular file. The missing parent must not be created either,
    // as the list of names after the loop confirms.
    const Case cases[] = {
        {"missing directory", at("missing") / "x.bin"},
        {"target is a directory", at("folder")},
        {"below a regular file", at("old.bin") / "x.bin"},
    };
    for (const Case& c : cases) {
        for (const bool sync : {true, false}) {
            std::string error;
            EXPECT_FALSE(common::replaceFileAtomically(c.target, bytesOf("new"), error, {.syncToDisk = sync})) << c.name;
            // The message has to carry the full target path and stay on one line, whichever step
            // failed and whether or not syncing was asked for.
            EXPECT_NE(error.find(c.target.string()), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        }
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "old.bin"}));
    EXPECT_EQ(namesIn(at("folder")), std::vector<std::string>{"inside"});
    EXPECT_EQ(contentOf(at("old.bin")), "old");
}

TEST_F(AtomicFileTest, AnUnwritableDirectoryKeepsItsFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
    const fs::path locked = at("locked");
    fs::create_directory(locked);
    writeText(locked / "old.bin", "old");
    // 0555 still allows listing the directory and reaching its files, but not adding, renaming or
    // removing a name.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    std::string error;
    // The result is stored and checked only after the mode is restored. An assertion here could
    // leave the test early with the directory locked, and its content could then not be removed.
    const bool written = common::replaceFileAtomically(locked / "old.bin", bytesOf("new"), error);
    ::chmod(locked.c_str(), 0755);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find((locked / "old.bin").string()), std::string::npos) << error;
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(namesIn(locked), std::vector<std::string>{"old.bin"});
    EXPECT_EQ(contentOf(locked / "old.bin"), "old");
}

TEST_F(AtomicFileTest, AWriteCutShortByTheFileSystemKeepsTheTarget) {
    writeText(at("old.bin"), "old");
    // A file size limit makes the write fail part way, as a full disk would.
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error that the writer can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Only the soft limit is lowered. With the hard limit untouched, an unprivileged process may
    // raise the soft one again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // 65536 bytes are sixteen times the limit of 4096, so the data can start to reach the file but
    // never finish. The outcome is only stored here, because the limit holds for the whole process
    // and must be lifted before any check can end the test.
    const bool written = common::replaceFileAtomically(at("old.bin"), std::vector<std::uint8_t>(65536, 7), error);
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find(at("old.bin").string()), std::string::npos) << error;
    EXPECT_EQ(contentOf(at("old.bin")), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"old.bin"});
}

TEST_F(AtomicFileTest, NamesUpToTheLimitOfAComponentAreWritable) {
    // 255 bytes is the longest name a component may have; the hidden name the
    // new file gets beside it at commit must not be longer than that allows.
    const std::string accented = [] {
        // 127 characters of two bytes plus the final x make 254 + 1 = 255 bytes. Counted in
        // characters the name is only 128 long, and a cut at an odd byte would split a character.
        std::string text;
        for (int i = 0; i < 127; ++i) text += "\xC3\xA9";  // é, two bytes each
        return text + "x";
    }();
    // 255 bytes leave no room to add anything to the name, 245 leave ten, and the single letter is
    // the short extreme.
    for (const std::string& name : {std::string(255, 'n'), std::string(245, 'n'), accented, std::string("a")}) {
        ASSERT_LE(name.size(), 255u);
        AtomicFile file(at(name).string(), {.syncToDisk = false});
        ASSERT_TRUE(file.valid()) << name.size() << ": " << file.error();
        ASSERT_TRUE(file.write(bytesOf("long")) && file.commit()) << file.error();
        EXPECT_EQ(contentOf(at(name)), "long");
        // A hidden name used during the commit must be gone by now, so exactly one entry remains.
        EXPECT_EQ(names().size(), 1u);
        fs::remove(at(name));
    }
    EXPECT_TRUE(names().empty());
}

TEST_F(AtomicFileTest, FilesCompletedTogetherAreAllKeptWhenOneCannotBeCompleted) {
    writeText(at("big.bin"), "old big");
    writeText(at("small.bin"), "old small");
    // The small file fits under the limit, the big one does not: the failure
    // must come before either is renamed, so both old files stay.
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = original;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Both writers are opened before either is completed, as a caller replacing a group of files
    // would do.
    AtomicFile small(at("small.bin").string(), {.syncToDisk = false});
    AtomicFile big(at("big.bin").string(), {.syncToDisk = false});
    // The && stops at the first failure, so false can mean a failed write or a failed complete().
    // The test accepts either for the big file.
    const bool smallComplete = small.write(bytesOf("new small")) && small.complete();
    const bool bigComplete = big.write(std::vector<std::uint8_t>(65536, 7)) && big.complete();
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(smallComplete) << small.error();
    EXPECT_FALSE(bigComplete);
    EXPECT_NE(big.error().find(at("big.bin").string()), std::string::npos) << big.error();
    // After the failure the object no longer offers a temporary path, so nothing can go on writing
    // to the discarded file.
    EXPECT_TRUE(big.temporaryPath().empty());
    {
        // The move hands the completed file to an object that dies at the closing brace. The names
        // are listed after that, when its destructor has run.
        AtomicFile dropped = std::move(small);  // completed, never committed: removed
    }
    EXPECT_EQ(contentOf(at("big.bin")), "old big");
    EXPECT_EQ(contentOf(at("small.bin")), "old small");
    EXPECT_EQ(names(), (std::vector<std::string>{"big.bin", "small.bin"}));

    // Completed, then committed: both in place.
    AtomicFile first(at("big.bin").string(), {.syncToDisk = false});
    AtomicFile second(at("small.bin").string(), {.syncToDisk = false});
    ASSERT_TRUE(first.write(bytesOf("new big")) && second.write(bytesOf("new small")));
    // Completing every file before committing the first is the order that protects a group: a
    // write that does not fit is found while all old files are still in place.
    ASSERT_TRUE(first.complete() && second.complete());
    // complete() must not touch the target; only commit() puts the new content there.
    EXPECT_EQ(contentOf(at("big.bin")), "old big");
    ASSERT_TRUE(first.commit() && second.commit()) << first.error() << second.error();
    EXPECT_EQ(contentOf(at("big.bin")), "new big");
    EXPECT_EQ(contentOf(at("small.bin")), "new small");
    EXPECT_EQ(names(), (std::vector<std::string>{"big.bin", "small.bin"}));
}

TEST_F(AtomicFileTest, WithoutReplacingAnExistingNameIsRefusedAndKept) {
    writeText(at("taken.bin"), "old");
    writeText(at("outside.txt"), "precious");
    // One link leads to an existing file and the other to nothing. Both names count as taken, and
    // neither link may be followed: outside.txt keeps its text and nowhere.txt is not created.
    fs::create_symlink(at("outside.txt"), at("link.bin"));
    fs::create_symlink(at("nowhere.txt"), at("dangling.bin"));
    fs::create_directory(at("folder.bin"));
    const auto before = names();

    for (const char* name : {"taken.bin", "link.bin", "dangling.bin", "folder.bin"}) {
        AtomicFile file(at(name), {.replaceExisting = false});
        // Writing succeeds even though the name is taken, because the refusal comes at commit().
        ASSERT_TRUE(file.write(bytesOf("new")));
        EXPECT_FALSE(file.commit()) << name;
        // The same error number is expected for a file, a link, a dangling link and a directory,
        // so a caller needs only one test for a taken name.
        EXPECT_EQ(file.errorNumber(), EEXIST) << name;
        EXPECT_NE(file.error().find(at(name).string()), std::string::npos) << file.error();
    }
    EXPECT_EQ(names(), before);
    EXPECT_EQ(contentOf(at("taken.bin")), "old");
    EXPECT_EQ(contentOf(at("outside.txt")), "precious");
    EXPECT_TRUE(fs::is_empty(at("folder.bin")));

    // A free name is taken, with the permission bits asked for.
    std::string error;
    ASSERT_TRUE(common::replaceFileAtomically(at("free.bin"), bytesOf("new"), error,
                                              {.replaceExisting = false, .permissions = 0400}))
        << error;
    EXPECT_EQ(contentOf(at("free.bin")), "new");
    EXPECT_EQ(permissionsOf(at("free.bin")), mode_t{0400});
}

TEST_F(AtomicFileTest, AWriterThroughThePathIsCommittedAndAnAbandonedFileRemoved) {
    writeText(at("out.jpg"), "old");
    // The old file is read-only, yet the temporary must be open to writers until the commit. Its
    // 0444 may show only on the finished file.
    ASSERT_EQ(::chmod(at("out.jpg").c_str(), 0444), 0);
    {
        AtomicFile file(at("out.jpg").string(), {.syncToDisk = false});
        ASSERT_TRUE(file.valid()) << file.error();
        // The path is copied now because the object gives an empty one after the commit.
        const fs::path temporary = file.temporaryPath();
        ASSERT_FALSE(temporary.empty());
        // The new file has no name in the directory until it is committed.
        EXPECT_EQ(names(), std::vector<std::string>{"out.jpg"});

        // As a decoder writes its output: opened anew through the path, truncated.
        std::FILE* out = std::fopen(temporary.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("through the path", out);
        // Closing flushes the buffered text; before that the size read below could still be 0.
        std::fclose(out);
        struct stat written {};
        ASSERT_EQ(::stat(temporary.c_str(), &written), 0);
        // "through the path" is 16 bytes long. stat follows links, so this is the size of the file
        // that was written, even if the path is itself a link.
        EXPECT_EQ(written.st_size, 16);
        EXPECT_EQ(contentOf(at("out.jpg")), "old");

        ASSERT_TRUE(file.commit()) << file.error();
        EXPECT_TRUE(file.temporaryPath().empty());
        EXPECT_FALSE(file.commit());  // once only
        // The second commit fails with a bad descriptor error, and the content checked below shows
        // that it left the committed file alone.
        EXPECT_EQ(file.errorNumber(), EBADF);
    }
    EXPECT_EQ(contentOf(at("out.jpg")), "through the path");
    EXPECT_EQ(permissionsOf(at("out.jpg")), mode_t{0444});

    {
        AtomicFile abandoned(at("out.jpg").string());
        ASSERT_TRUE(abandoned.write(bytesOf("never")));
        // Even a completed file is dropped when its object dies without a commit.
        ASSERT_TRUE(abandoned.complete());
    }
    EXPECT_EQ(names(), std::vector<std::string>{"out.jpg"});
    EXPECT_EQ(contentOf(at("out.jpg")), "through the path");
}

// A file finished elsewhere takes the target's place by the same rules: moved
// when it lies on the destination's file system, copied otherwise, and gone
// from where it was either way.
TEST_F(AtomicFileTest, AFinishedFileTakesTheTargetsPlace) {
    // Meant to lie on another file system than the scratch directory, but a machine may have both
    // on one. The inode check below therefore asks for the device numbers first.
    const common::ScratchDirectory inMemory("common-test", common::inMemoryScratchBase());
    fs::create_directory(at("staging"));
    writeText(at("real.bin"), "old");
    ASSERT_EQ(::chmod(at("real.bin").c_str(), 0640), 0);
    fs::create_symlink("real.bin", at("link.bin"));
    const struct {
        const char* name;
        fs::path finished;
        std::string target;
    } cases[] = {
        {"beside", at("staging") / "done.bin", "real.bin"},
        {"through a link", at("staging") / "done.bin", "link.bin"},
        {"on another file system", inMemory.path() / "done.bin", "real.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewriting in place keeps the 0640 of the file, so each round can check that the finished
        // file takes over the target's bits and not its own.
        writeText(at("real.bin"), "old");
        writeText(c.finished, std::string("finished ") + c.name);
        // Taken before adopt(), since the finished file is gone from this path after the commit.
        struct stat finished {};
        ASSERT_EQ(::stat(c.finished.c_str(), &finished), 0);
        AtomicFile file(at(c.target).string(), {.syncToDisk = false});
        ASSERT_TRUE(file.adopt(c.finished)) << file.error();
        EXPECT_EQ(contentOf(at("real.bin")), "old") << "nothing in place before the commit";
        ASSERT_TRUE(file.commit()) << file.error();
        EXPECT_EQ(contentOf(at("real.bin")), std::string("finished ") + c.name);
        EXPECT_EQ(permissionsOf(at("real.bin")), mode_t{0640});
        EXPECT_FALSE(fs::exists(c.finished));
        struct stat placed {};
        ASSERT_EQ(::stat(at("real.bin").c_str(), &placed), 0);
        // Inode numbers mean something only within one device. On the same device an equal number
        // proves a rename; across devices the number is not compared, as the bytes must be copied.
        if (finished.st_dev == placed.st_dev) {
            EXPECT_EQ(placed.st_ino, finished.st_ino) << "the very file, moved";
        }
    }
    // Committing through the link replaced the file behind it and left the link itself in place.
    EXPECT_TRUE(fs::is_symlink(at("link.bin")));
    EXPECT_EQ(names(), (std::vector<std::string>{"link.bin", "real.bin", "staging"}));
    EXPECT_TRUE(fs::is_empty(at("staging")));
}

TEST_F(AtomicFileTest, AFinishedFileIsRefusedKeptOrRemovedAsItShouldBe) {
    writeText(at("target.bin"), "old");
    fs::create_directory(at("folder"));
    fs::create_symlink("target.bin", at("link.bin"));
    // link.bin leads to a regular file and is refused all the same: the finished path itself must
    // be one.
    for (const char* name : {"folder", "missing.bin", "link.bin"}) {
        AtomicFile file(at("target.bin").string());
        EXPECT_FALSE(file.adopt(at(name))) << name;
        // The message names the refused source, not the target.
        EXPECT_NE(file.error().find(at(name).string()), std::string::npos) << file.error();
        // After a refused adopt() there is nothing to commit; a success here would replace the
        // target with an empty file.
        EXPECT_FALSE(file.commit()) << name;
    }
    {
        // Taken, never committed: removed with the object.
        writeText(at("done.bin"), "abandoned");
        AtomicFile file(at("target.bin").string());
        // From here on the object owns done.bin, so its destructor removes the file from where it
        // lay.
        ASSERT_TRUE(file.adopt(at("done.bin"))) << file.error();
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "link.bin", "target.bin"}));
    EXPECT_EQ(contentOf(at("target.bin")), "old");

    // A device at the target gets the finished bytes written through.
    writeText(at("done.bin"), "to nowhere");
    // A rename onto this path would put a regular file in place of the device node, so the bytes
    // have to be written into it. The finished file is still consumed.
    AtomicFile device("/dev/null");
    ASSERT_TRUE(device.adopt(at("done.bin"))) << device.error();
    EXPECT_TRUE(device.commit()) << device.error();
    EXPECT_FALSE(fs::exists(at("done.bin")));
}

TEST_F(AtomicFileTest, AMovedFileIsCommittedOnceAndRemovedOnce) {
    AtomicFile first(at("moved.bin").string());
    ASSERT_TRUE(first.write(bytesOf("moved")));
    AtomicFile second = std::move(first);
    // The emptied object holds neither descriptor nor path, so its destructor has nothing to close
    // or remove.
    EXPECT_EQ(first.descriptor(), -1);
    EXPECT_TRUE(first.temporaryPath().empty());

    AtomicFile third(at("other.bin").string());
    ASSERT_TRUE(third.write(bytesOf("other")));
    // The target moves along with the file: the commit below creates moved.bin, and other.bin
    // never appears.
    third = std::move(second);  // drops third's own new file
    ASSERT_TRUE(third.commit()) << third.error();
    EXPECT_EQ(names(), std::vector<std::string>{"moved.bin"});
    EXPECT_EQ(contentOf(at("moved.bin")), "moved");
}

TEST_F(AtomicFileTest, ABareNameIsWrittenInTheWorkingDirectory) {
    const fs::path previous = fs::current_path();
    // A bare name has an empty parent path, so the new file must be prepared in the working
    // directory. That directory belongs to the whole process, so it is set back before any
    // assertion can end the test.
    fs::current_path(scratch.path());
    std::string error;
    const bool written = common::replaceFileAtomically("bare.bin", bytesOf("bare"), error);
    fs::current_path(previous);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(contentOf(at("bare.bin")), "bare");
    EXPECT_EQ(names(), std::vector<std::string>{"bare.bin"});
}

TEST_F(AtomicFileTest, PathsWithoutAFileNameAreRefused) {
    // These are an empty path, a trailing slash, the two dot names and a path with a zero byte
    // inside. A C string would end at that byte, and the file would be written as "a", which the
    // final check for an empty directory would show.
    for (const std::string& path : {std::string(), scratch.path().string() + "/", at(".").string(), at("..").string(),
                                    at("a").string() + std::string(1, '\0') + "b"}) {
        AtomicFile file(path);
        EXPECT_FALSE(file.valid()) << path;
        EXPECT_FALSE(file.error().empty()) << path;
        EXPECT_FALSE(file.write(bytesOf("x"))) << path;
        EXPECT_FALSE(file.commit()) << path;
    }
    EXPECT_TRUE(names().empty());
}

} // namespace
