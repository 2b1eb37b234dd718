#include <Platform/FileManager.h>

#include "FileBytes.h"
#include "ImageFiles.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace platform;
namespace fs = std::filesystem;
namespace helpers = tests::helpers;

std::string contentOf(const fs::path& file) {
    const auto bytes = tests::helpers::readFileBytes(file);
    return {bytes.begin(), bytes.end()};
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class FileManagerCopy : public ::testing::Test {
protected:
    bool copy(const fs::path& from, const fs::path& to, Error* error = nullptr) {
        return FileManager::defaultManager().copyItemAtURL(URL::fileURLWithPath(from.string()),
                                                           URL::fileURLWithPath(to.string()), error);
    }
    // Every name in the directory, hidden ones included.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(dir.path())) all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    }

    common::ScratchDirectory dir;
};

TEST_F(FileManagerCopy, CopiesBytesAndModeToANewName) {
    helpers::writeBytes(dir.path() / "src.jpg", std::string("\xFF\xD8\xFF payload\0with nul", 20));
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
    fs::create_symlink(dir.path() / "nowhere.txt", dir.path() / "dangling.jpg");
    fs::create_directory(dir.path() / "folder.jpg");

    for (const char* name : {"taken.jpg", "link.jpg", "dangling.jpg", "folder.jpg"}) {
        Error error;
        EXPECT_FALSE(copy(dir.path() / "src.jpg", dir.path() / name, &error)) << name;
        EXPECT_EQ(error.code, EEXIST) << name;
    }
    EXPECT_EQ(contentOf(dir.path() / "taken.jpg"), "old");
    EXPECT_EQ(contentOf(dir.path() / "outside.txt"), "precious");
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere.txt"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder.jpg"));
}

TEST_F(FileManagerCopy, FailsWithoutATraceForBadSources) {
    fs::create_directory(dir.path() / "folder");
    struct Case {
        URL from;
        const char* why;
    };
    const Case cases[] = {
        {URL::fileURLWithPath((dir.path() / "missing.jpg").string()), "missing"},
        {URL::fileURLWithPath((dir.path() / "folder").string()), "directory"},
        {*URL::URLWithString("https://example.com/a.jpg"), "not a file"},
        {*URL::URLWithString("file://" + dir.path().string() + "/a%00b"), "NUL"},
    };
    for (const Case& c : cases) {
        Error error;
        EXPECT_FALSE(FileManager::defaultManager().copyItemAtURL(
            c.from, URL::fileURLWithPath((dir.path() / "out.jpg").string()), &error))
            << c.why;
        EXPECT_FALSE(error.description.empty()) << c.why;
    }
    EXPECT_EQ(names(), std::vector<std::string>{"folder"});
}

TEST(FileManager, CreatesDirectoriesWithIntermediates) {
    const common::ScratchDirectory dir;
    auto& files = FileManager::defaultManager();
    const std::string deep = (dir.path() / "a" / "b" / "c").string();
    EXPECT_FALSE(files.createDirectoryAtPath(deep, false, nullptr));
    EXPECT_TRUE(files.createDirectoryAtPath(deep, true, nullptr));
    EXPECT_TRUE(files.fileExistsAtPath(deep));
    EXPECT_TRUE(files.createDirectoryAtPath(deep, true, nullptr));  // already there
    helpers::writeBytes(dir.path() / "file", "x");
    Error error;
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
        const ScopedEnvironment xdg("XDG_DATA_HOME", "relative/is/ignored");
        const ScopedEnvironment home("HOME", "/home/someone");
        EXPECT_EQ(files.containerURLForSecurityApplicationGroupIdentifier("group.example")->path(),
                  "/home/someone/.local/share/app-groups/group.example");
    }
    for (const char* bad : {"", ".", "..", "a/b", "../escape"})
        EXPECT_FALSE(files.containerURLForSecurityApplicationGroupIdentifier(bad)) << bad;

    files.setContainerDirectory("group.registered", "/somewhere/else");
    EXPECT_EQ(files.containerURLForSecurityApplicationGroupIdentifier("group.registered")->path(), "/somewhere/else");
}

} // namespace
