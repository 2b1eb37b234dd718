/*
 * Checks copying, directory creation and app group containers against a real file system. The copy
 * tests share a fixture with a fresh scratch directory and compare the complete list of names
 * afterwards, so a leftover temporary file shows up as a failure. Failures are judged by errno
 * values and by parts of the description. The file manager is one shared object, so an observer or
 * container set in one test stays until it is changed.
 */
#include <Platform/FileManager.h>
#include <Platform/TypeIdentifier.h>

#include "FileBytes.h"
#include "ImageFiles.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace platform;
namespace fs = std::filesystem;
namespace helpers = tests::helpers;

// Built from the whole byte range, so NUL bytes inside a file take part in comparisons.
std::string contentOf(const fs::path& file) {
    const auto bytes = tests::helpers::readFileBytes(file);
    return {bytes.begin(), bytes.end()};
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // A null value removes the variable for the time being. The old value is copied into a string
    // before the change, because setenv and unsetenv may invalidate the pointer getenv returned.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // A variable that was not set before is removed again rather than left behind as an empty
    // string.
    ~ScopedEnvironment() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly over a later change.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Kept as a pointer, so the name must outlive the object; the string literals used here do.
    const char* name_;
    // Empty when the variable was not set, which differs from being set to an empty string.
    std::optional<std::string> old_;
};

// GoogleTest builds a new fixture for each test, so every test starts with an empty directory.
class FileManagerCopy : public ::testing::Test {
protected:
    // Takes plain paths and turns both into file URLs. The error pointer may be left out, which
    // also exercises a copy whose caller does not ask for the reason.
    bool copy(const fs::path& from, const fs::path& to, Error* error = nullptr) {
        return FileManager::defaultManager().copyItemAtURL(URL::fileURLWithPath(from.string()),
                                                           URL::fileURLWithPath(to.string()), error);
    }
    // Every name in the directory, hidden ones included.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(dir.path())) all.push_back(entry.path().filename().string());
        // directory_iterator gives no particular order, so the names are sorted to compare with a
        // fixed list.
        std::sort(all.begin(), all.end());
        return all;
    }

    common::ScratchDirectory dir;
};

TEST_F(FileManagerCopy, CopiesBytesAndModeToANewName) {
    // The length of 20 counts the NUL in the middle: 11 bytes before it and 8 after. Without it
    // the file would end at the NUL, and a copy that stops there would go unnoticed.
    helpers::writeBytes(dir.path() / "src.jpg", std::string("\xFF\xD8\xFF payload\0with nul", 20));
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so the mode has
    // to be carried over for the check below to hold.
    fs::permissions(dir.path() / "src.jpg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Error error;
    ASSERT_TRUE(copy(dir.path() / "src.jpg", dir.path() / "copy.jpg", &error)) << error.description;
    EXPECT_EQ(contentOf(dir.path() / "copy.jpg"), contentOf(dir.path() / "src.jpg"));
    EXPECT_EQ(fs::status(dir.path() / "copy.jpg").permissions(), fs::status(dir.path() / "src.jpg").permissions());
    EXPECT_EQ(names(), (std::vector<std::string>{"copy.jpg", "src.jpg"}));  // no temporary left behind
}

TEST_F(FileManagerCopy, NeverReplacesOrFollowsAnExistingName) {
    helpers::writeBytes(dir.path() / "src.jpg", "new");
    helpers::writeBytes(dir.path() / "outside.txt", "precious");
    helpers::writeBytes(dir.path() / "taken.jpg", "old");
    fs::create_symlink(dir.path() / "outside.txt", dir.path() / "link.jpg");
    // A check that follows links would take this name for free, and writing through it would
    // create nowhere.txt; the test looks for that file afterwards.
    fs::create_symlink(dir.path() / "nowhere.txt", dir.path() / "dangling.jpg");
    fs::create_directory(dir.path() / "folder.jpg");

    for (const char* name : {"taken.jpg", "link.jpg", "dangling.jpg", "folder.jpg"}) {
        Error error;
        EXPECT_FALSE(copy(dir.path() / "src.jpg", dir.path() / name, &error)) << name;
        // All four kinds of occupied name give the same code, the directory included.
        EXPECT_EQ(error.code, EEXIST) << name;
    }
    // The refusal alone is not enough: the old file, the link's target and the directory must also
    // be untouched.
    EXPECT_EQ(contentOf(dir.path() / "taken.jpg"), "old");
    EXPECT_EQ(contentOf(dir.path() / "outside.txt"), "precious");
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere.txt"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder.jpg"));
}

// A socket bound to `path`, left in place when the descriptor is closed.
void makeSocketFile(const fs::path& path) {
    // Returns void because the ASSERT macros leave a function with a plain return. They end this
    // helper, not the test that calls it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, to leave room for the terminating NUL that strcpy writes after the path.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);
}

// Whatever is not a readable regular file fails with a reason and leaves
// nothing behind. A FIFO, a device or a socket is never opened: a FIFO without
// a writer would block the copy (a hang here is left to CTest's timeout), and
// the file's type then comes from its name alone.
TEST_F(FileManagerCopy, FailsWithoutATraceForBadSources) {
    fs::create_directory(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.jpg").c_str(), 0600), 0);
    // The link is judged by what it points to, so the expected message names a FIFO and not a
    // link.
    fs::create_symlink(dir.path() / "pipe.jpg", dir.path() / "link-to-pipe.jpg");
    makeSocketFile(dir.path() / "socket.png");
    struct Case {
        URL from;
        // A part of the description that must appear in it, not the whole text.
        const char* says;
    };
    auto local = [&](const char* name) { return URL::fileURLWithPath((dir.path() / name).string()); };
    const Case cases[] = {
        {local("missing.jpg"), "No such file or directory"},
        {local("folder"), "a directory, not a regular file"},
        {local("pipe.jpg"), "a FIFO, not a regular file"},
        {local("link-to-pipe.jpg"), "a FIFO, not a regular file"},
        {local("socket.png"), "a socket, not a regular file"},
        {URL::fileURLWithPath("/dev/null"), "a character device, not a regular file"},
        {*URL::URLWithString("https://example.com/a.jpg"), "only files"},
        {*URL::URLWithString("file://" + dir.path().string() + "/a%00b"), "NUL"},
    };
    for (const Case& c : cases) {
        Error error;
        EXPECT_FALSE(FileManager::defaultManager().copyItemAtURL(
            c.from, URL::fileURLWithPath((dir.path() / "out.jpg").string()), &error))
            << c.says;
        EXPECT_NE(error.description.find(c.says), std::string::npos) << error.description;
        // The type is compared just for paths that can name a local file. The https URL has none,
        // and the %00 in the last case decodes to a NUL, at which a C string would end.
        if (c.from.isFileURL() && c.from.path().find('\0') == std::string::npos) {
            EXPECT_EQ(types::typeOfFile(c.from.path()), types::typeForExtension(c.from.path())) << c.says;
        }
    }
    // Neither out.jpg nor a temporary file may exist; missing.jpg is absent from the start.
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "link-to-pipe.jpg", "pipe.jpg", "socket.png"}));
}

// Every legal name can be copied to: the hidden name the copy is written
// under must not be longer than the destination's own. A longer one fails
// with the system's reason and leaves nothing behind.
TEST_F(FileManagerCopy, CopiesToEveryLegalNameAndSaysWhyNotBeyond) {
    // The usual limit for a name is 255 bytes. Lengths 245 and 250 catch a temporary name made by
    // adding to the destination's: 250 plus a suffix of 6 would be 256 and fail, although the
    // destination itself is legal.
    helpers::writeBytes(dir.path() / "src.jpg", "picture");
    const struct {
        std::size_t length;
        // The errno expected, or 0 where the copy must succeed.
        int error;
    } cases[] = {{1, 0}, {200, 0}, {245, 0}, {250, 0}, {255, 0}, {256, ENAMETOOLONG}, {300, ENAMETOOLONG}};
    for (const auto& c : cases) {
        const std::string name(c.length, 'n');
        Error error;
        const bool copied = copy(dir.path() / "src.jpg", dir.path() / name, &error);
        EXPECT_EQ(copied, c.error == 0) << c.length << ": " << error.description;
        if (copied) {
            EXPECT_EQ(contentOf(dir.path() / name), "picture") << c.length;
            // Clears the way for the check of names below, which expects the source alone after
            // every length.
            fs::remove(dir.path() / name);
        } else {
            EXPECT_EQ(error.code, c.error) << c.length;
            EXPECT_NE(error.description.find("File name too long"), std::string::npos) << error.description;
        }
        EXPECT_EQ(names(), std::vector<std::string>{"src.jpg"}) << c.length;
    }
}

// Whoever runs an extension learns what each of its copies did, though the
// extension itself ignores the results.
TEST_F(FileManagerCopy, TellsTheObserverEachOutcome) {
    struct Outcome {
        std::string source, destination;
        std::optional<Error> error;
    };
    std::vector<Outcome> seen;
    auto& files = FileManager::defaultManager();
    // The lambda holds a reference to the local list, so the observer must be removed before the
    // test ends; the shared manager would otherwise call into a destroyed object.
    files.setCopyObserver([&](const URL& source, const URL& destination, const std::optional<Error>& error) {
        seen.push_back({source.path(), destination.path(), error});
    });
    helpers::writeBytes(dir.path() / "src.jpg", "new");
    Error refused;
    EXPECT_TRUE(copy(dir.path() / "src.jpg", dir.path() / "copy.jpg"));
    EXPECT_FALSE(copy(dir.path() / "src.jpg", dir.path() / "copy.jpg", &refused));
    EXPECT_FALSE(copy(dir.path() / "missing.jpg", dir.path() / "other.jpg"));  // no Error asked for
    files.setCopyObserver(nullptr);
    // Made after the observer is gone, so the list must still have three entries.
    EXPECT_TRUE(copy(dir.path() / "src.jpg", dir.path() / "unseen.jpg"));

    // Stops here on a wrong count, since the lines below index the list directly.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].source, (dir.path() / "src.jpg").string());
    EXPECT_EQ(seen[0].destination, (dir.path() / "copy.jpg").string());
    EXPECT_FALSE(seen[0].error);
    ASSERT_TRUE(seen[1].error);
    EXPECT_EQ(seen[1].error->code, EEXIST);
    // The observer and the caller get the same reason for the same refusal.
    EXPECT_EQ(seen[1].error->description, refused.description);
    ASSERT_TRUE(seen[2].error);
    EXPECT_EQ(seen[2].error->code, ENOENT);
    EXPECT_EQ(seen[2].destination, (dir.path() / "other.jpg").string());
}

TEST(FileManager, CreatesDirectoriesWithIntermediates) {
    const common::ScratchDirectory dir;
    auto& files = FileManager::defaultManager();
    const std::string deep = (dir.path() / "a" / "b" / "c").string();
    // Fails because the parents a and a/b do not exist yet and may not be created.
    EXPECT_FALSE(files.createDirectoryAtPath(deep, false, nullptr));
    EXPECT_TRUE(files.createDirectoryAtPath(deep, true, nullptr));
    EXPECT_TRUE(files.fileExistsAtPath(deep));
    EXPECT_TRUE(files.createDirectoryAtPath(deep, true, nullptr));  // already there
    helpers::writeBytes(dir.path() / "file", "x");
    Error error;
    // A regular file stands where a parent directory is needed, so even creating intermediates
    // cannot help.
    EXPECT_FALSE(files.createDirectoryAtPath((dir.path() / "file" / "sub").string(), true, &error));
    EXPECT_FALSE(error.description.empty());
}

TEST(FileManager, ResolvesAppGroupContainers) {
    auto& files = FileManager::defaultManager();
    {
        const ScopedEnvironment xdg("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(files.containerURLForSecurityApplicationGroupIdentifier("group.example")->path(),
                  "/data/home/app-groups/group.example");
    }
    {
        // A relative XDG_DATA_HOME is passed over, and the path is built from HOME with
        // .local/share instead.
        const ScopedEnvironment xdg("XDG_DATA_HOME", "relative/is/ignored");
        const ScopedEnvironment home("HOME", "/home/someone");
        EXPECT_EQ(files.containerURLForSecurityApplicationGroupIdentifier("group.example")->path(),
                  "/home/someone/.local/share/app-groups/group.example");
    }
    // An identifier becomes one path component, so anything empty, with a slash, or meaning this
    // or the parent directory gives no URL.
    for (const char* bad : {"", ".", "..", "a/b", "../escape"})
        EXPECT_FALSE(files.containerURLForSecurityApplicationGroupIdentifier(bad)) << bad;

    // A registered directory is returned as it stands, with no app-groups part added. It stays
    // registered in the shared manager, hence a name no other check uses.
    files.setContainerDirectory("group.registered", "/somewhere/else");
    EXPECT_EQ(files.containerURLForSecurityApplicationGroupIdentifier("group.registered")->path(), "/somewhere/else");
}

} // namespace
