// What the one writer does with each kind of thing standing at its target:
// regular files and free names are replaced atomically, links are followed to
// the file they lead to and kept, devices and FIFOs are written in place, and
// everything else is refused and left exactly as it was.

#include <Common/AtomicFile.h>
#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using common::AtomicFile;
using common::AtomicFileOptions;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Gives an empty string for a missing file as well as for an empty one, so callers compare with
// text that isn't empty.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of the statement, so the text is in the
// file before the next step looks at it.
void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The type bits of what is at `path` itself (a link is a link), 0 when nothing is.
mode_t typeAt(const fs::path& path) {
    // Uses lstat, which doesn't follow links; stat would report the type of the file behind a link
    // and hide a link that had been replaced.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Making device nodes usually takes privileges. The false returned without them makes the test
// skip the case instead of failing it.
bool makeNode(const fs::path& path, mode_t type, unsigned major, unsigned minor) {
    return ::mknod(path.c_str(), type | 0666, makedev(major, minor)) == 0;
}

// A descriptor closed when the object goes.
class Descriptor {
public:
    // Takes over the descriptor, even a negative one from a failed open, which the destructor then
    // leaves alone.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same number twice, perhaps after it had been given to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

enum class Outcome {
    kReplaced,       // a new regular file took the destination's name
    kWrittenInPlace, // the device or FIFO got the bytes and is still what it was
    kRefused,        // nothing written, everything as it was
};

// GoogleTest builds a new fixture object for each test, so each test starts with a scratch
// directory of its own.
class AtomicFileTarget : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return scratch.path() / name; }
    common::ScratchDirectory scratch{"common-test"};
};

// Every case goes through the same steps: make the target, note what stands there, write "new"
// through the atomic writer, then compare the result with the expected outcome. All cases share
// one scratch directory, so each must use names no other case uses.
TEST_F(AtomicFileTarget, EachKindOfTargetIsReplacedWrittenThroughOrRefused) {
    struct Case {
        const char* name;
        // Puts the target (and whatever it leads to) in place; false when the
        // machine cannot make it (a device node without privileges).
        std::function<bool()> make;
        // The path handed to the writer, possibly a link; it differs from the destination only in
        // the cases that use links.
        std::string target;
        Outcome outcome;
        // Where the new content lands for kReplaced; what must stay as it was
        // for the others.
        std::string destination;
        // Only compared for refused cases, so the others leave it at 0.
        int errorNumber = 0;
        // Syncing is off by default here. A case that sets its own options has to turn it off
        // again, since its braces replace this whole value.
        AtomicFileOptions options{.syncToDisk = false};
    };
    // Kept as a string because the writer's destination() is compared with these paths character
    // by character.
    const std::string dir = scratch.path().string() + "/";
    const Case cases[] = {
        {"absent", [] { return true; }, dir + "new.bin", Outcome::kReplaced, dir + "new.bin"},
        {"regular file", [&] { writeText(at("old.bin"), "old"); return true; }, dir + "old.bin", Outcome::kReplaced,
         dir + "old.bin"},
        {"relative link to a regular file",
         [&] {
             // The text of a relative link is resolved from the directory the link is in, not from
             // the working directory.
             writeText(at("real.bin"), "old");
             fs::create_symlink("real.bin", at("link.bin"));
             return true;
         },
         dir + "link.bin", Outcome::kReplaced, dir + "real.bin"},
        {"chain of links into another directory",
         [&] {
             fs::create_directory(at("sub"));
             writeText(at("sub/deep.bin"), "old");
             fs::create_symlink("deep.bin", at("sub/hop.bin"));          // relative to sub/
             fs::create_symlink(at("sub/hop.bin"), at("chain.bin"));     // absolute
             return true;
         },
         dir + "chain.bin", Outcome::kReplaced, dir + "sub/deep.bin"},
        {"dangling link", [&] { fs::create_symlink("nowhere.bin", at("dangling.bin")); return true; },
         dir + "dangling.bin", Outcome::kRefused, dir + "nowhere.bin", ENOENT},
        {"link loop",
         [&] {
             // Each link names the other, so following them never reaches a file. The first is
             // made while its target doesn't exist yet, which symbolic links allow.
             fs::create_symlink("loop-b", at("loop-a"));
             fs::create_symlink("loop-a", at("loop-b"));
             return true;
         },
         dir + "loop-a", Outcome::kRefused, dir + "loop-b", ELOOP},
        {"directory", [&] { fs::create_directory(at("folder")); return true; }, dir + "folder", Outcome::kRefused,
         dir + "folder", EISDIR},
        {"link to a directory",
         [&] {
             fs::create_directory(at("folder2"));
             fs::create_symlink("folder2", at("folder-link"));
             return true;
         },
         dir + "folder-link", Outcome::kRefused, dir + "folder2", EISDIR},
        {"FIFO without a reader", [&] { return ::mkfifo(at("lonely.fifo").c_str(), 0600) == 0; },
         dir + "lonely.fifo", Outcome::kRefused, dir + "lonely.fifo", ENXIO},
        {"FIFO refused by option", [&] { return ::mkfifo(at("kept.fifo").c_str(), 0600) == 0; }, dir + "kept.fifo",
         Outcome::kRefused, dir + "kept.fifo", EINVAL, {.syncToDisk = false, .writeThroughDevices = false}},
        {"character device", [&] { return makeNode(at("null"), S_IFCHR, 1, 3); }, dir + "null", Outcome::kWrittenInPlace,
         dir + "null"},
        {"link to a character device",
         [&] {
             // On Linux this pair of numbers is the null device, which swallows whatever is
             // written. Nothing can be read back, so the checks look at the node and not at its
             // content.
             if (!makeNode(at("null2"), S_IFCHR, 1, 3)) return false;
             fs::create_symlink("null2", at("null-link"));
             return true;
         },
         dir + "null-link", Outcome::kWrittenInPlace, dir + "null2"},
        {"character device refused by option", [&] { return makeNode(at("null3"), S_IFCHR, 1, 3); }, dir + "null3",
         Outcome::kRefused, dir + "null3", EINVAL, {.syncToDisk = false, .writeThroughDevices = false}},
        {"block device", [&] { return makeNode(at("loop"), S_IFBLK, 7, 0); }, dir + "loop", Outcome::kRefused,
         dir + "loop", EINVAL},
        {"socket",
         [&] {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             // Zeroed first, because copy() below adds no terminating zero to the path.
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = at("sock").string();
             // The path must leave room for that zero: with a field of 108 bytes, 107 characters
             // are the longest that fit. A longer path counts as a case that can't be made here.
             if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
             path.copy(address.sun_path, path.size());
             // Binding is what creates the socket file in the directory.
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);  // the socket file stays
             return bound;
         },
         dir + "sock", Outcome::kRefused, dir + "sock", ENXIO},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before anything is recorded, since it creates what the following lines look at.
        if (!c.make()) {
            std::cout << "[ skipped  ] " << c.name << ": cannot be made here\n";
            continue;
        }
        // Both types are noted before the writer is constructed. A destination that doesn't exist,
        // as for the dangling link, is recorded as 0.
        const mode_t targetType = typeAt(c.target);
        const mode_t destinationType = typeAt(c.destination);
        // Zeroed because lstat fails when the destination is absent.
        struct stat before {};
        ::lstat(c.destination.c_str(), &before);

        AtomicFile file(c.target, c.options);
        // The commit is only tried after a successful write, so a refusal at either step gives
        // false. Which step refuses is left open.
        const bool written = file.write(bytesOf("new")) && file.commit();

        EXPECT_EQ(written, c.outcome != Outcome::kRefused) << file.error();
        // The paths differ only when the target is a link, and that link must survive whether its
        // file was replaced, written through or refused.
        if (c.target != c.destination) {
            EXPECT_EQ(typeAt(c.target), targetType) << "the link at the target is kept";
        }
        switch (c.outcome) {
        case Outcome::kReplaced:
            // The writer must report the path behind all links, not the one it was given.
            EXPECT_EQ(file.destination(), c.destination);
            EXPECT_EQ(typeAt(c.destination), mode_t{S_IFREG});
            EXPECT_EQ(contentOf(c.destination), "new");
            break;
        case Outcome::kWrittenInPlace: {
            // The same inode number shows that the node was written to and not exchanged for
            // another of the same type. The temporary path must be empty because nothing is to be
            // renamed over a device.
            struct stat after {};
            ASSERT_EQ(::lstat(c.destination.c_str(), &after), 0);
            EXPECT_TRUE(file.temporaryPath().empty());
            EXPECT_EQ(after.st_ino, before.st_ino) << "the very same node, not a new file";
            EXPECT_EQ(after.st_mode & S_IFMT, destinationType);
            break;
        }
        case Outcome::kRefused: {
            EXPECT_EQ(file.errorNumber(), c.errorNumber) << file.error();
            // The message has to carry the path the caller passed, which for a link isn't the
            // destination, and must fit on one line.
            EXPECT_NE(file.error().find(c.target), std::string::npos) << "names the path: " << file.error();
            EXPECT_EQ(file.error().find('\n'), std::string::npos);
            EXPECT_EQ(typeAt(c.destination), destinationType) << "kept: " << c.destination;
            struct stat after {};
            // For the dangling link there is still nothing to compare here; the type check above
            // covers it, with 0 before and after.
            if (::lstat(c.destination.c_str(), &after) == 0) {
                EXPECT_EQ(after.st_ino, before.st_ino);
            }
            break;
        }
        }
    }
    // No temporary file stays anywhere.
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// Writes through the FIFO by its own name and then through a link to it. The writer must deliver
// the bytes both times and leave FIFO and link in place.
TEST_F(AtomicFileTarget, AFifoWithAReaderGetsTheBytesInPlace) {
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", at("pipe-link"));
    for (const char* name : {"pipe", "pipe-link"}) {
        // The reader is there first, so the writer neither waits nor is refused.
        const Descriptor reader(::open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK));
        // Opening for reading with O_NONBLOCK returns at once, although no writer exists yet.
        ASSERT_GE(reader.get(), 0);
        std::string error;
        ASSERT_TRUE(common::replaceFileAtomically(at(name), bytesOf("through the pipe"), error)) << error;
        char received[64] = {};
        // The text is already waiting in the pipe, because the reader stayed open while the writer
        // came and went. If nothing had arrived, the read wouldn't block, and the string below
        // would be empty and fail the comparison.
        const ssize_t length = ::read(reader.get(), received, sizeof received);
        EXPECT_EQ(std::string(received, length > 0 ? static_cast<std::size_t>(length) : 0), "through the pipe") << name;
        EXPECT_EQ(typeAt(at("pipe")), mode_t{S_IFIFO}) << name;
    }
    EXPECT_EQ(typeAt(at("pipe-link")), mode_t{S_IFLNK});
}

// The target is a regular file when the writer starts and a FIFO when it commits. The commit has
// to look again at what stands there, and refuse, instead of relying on what it found at the
// start.
TEST_F(AtomicFileTarget, SomethingPutAtTheDestinationWhileWritingIsNotReplaced) {
    writeText(at("out.bin"), "old");
    AtomicFile file(at("out.bin").string(), {.syncToDisk = false});
    ASSERT_TRUE(file.write(bytesOf("new")));
    // The swap must happen between write() and commit(): earlier, the writer would meet the FIFO
    // from the beginning; later, the file would already be replaced.
    fs::remove(at("out.bin"));
    ASSERT_EQ(::mkfifo(at("out.bin").c_str(), 0600), 0);
    EXPECT_FALSE(file.commit());
    EXPECT_NE(file.error().find(at("out.bin").string()), std::string::npos) << file.error();
    EXPECT_EQ(typeAt(at("out.bin")), mode_t{S_IFIFO});
    // Checked while the writer object still exists, so the failed commit itself must have removed
    // the temporary file, without waiting for the destructor.
    EXPECT_EQ(scratch.fileNames(), std::vector<std::string>{"out.bin"});
}

} // namespace
