// The check the programs run on an input path before opening it: the words
// they print for each kind of path that is no readable file.

#include <Common/InputFile.h>
#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(InputFile, NamesWhyAPathIsNoReadableFile) {
    const common::ScratchDirectory scratch("common-test");
    const fs::path file = scratch.path() / "file.raw";
    std::ofstream(file) << "bytes";
    fs::create_directory(scratch.path() / "folder");
    fs::create_symlink(file, scratch.path() / "link.raw");
    fs::create_symlink(scratch.path() / "nowhere", scratch.path() / "dangling.raw");
    fs::create_symlink(scratch.path() / "folder", scratch.path() / "folder-link");
    // Opening a pipe for reading normally waits for a writer, so a check that simply opened the
    // path would hang here. Mode 0600 makes sure that the kind of file, not its permissions, is
    // the reason given.
    ASSERT_EQ(::mkfifo((scratch.path() / "pipe").c_str(), 0600), 0);
    // Each link names the other, so resolving either one never ends and the system gives up with
    // an error of its own.
    fs::create_symlink("loop-b", scratch.path() / "loop-a");
    fs::create_symlink("loop-a", scratch.path() / "loop-b");

    // An empty optional means the path is fine. Links are judged by what they lead to, so a
    // dangling one reads as missing, and a path below a regular file gets the same words.
    const struct {
        fs::path path;
        std::optional<std::string> problem;
    } cases[] = {
        {file, std::nullopt},
        {scratch.path() / "link.raw", std::nullopt},
        {scratch.path() / "missing.raw", "no such file"},
        {scratch.path() / "dangling.raw", "no such file"},
        {file / "below-a-file", "no such file"},
        {scratch.path() / "folder", "is a directory"},
        {scratch.path() / "folder-link", "is a directory"},
        {scratch.path() / "pipe", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {scratch.path() / "loop-a", "Too many levels of symbolic links"},
        {"", "no such file"},
    };
    for (const auto& c : cases) EXPECT_EQ(common::inputFileProblem(c.path), c.problem) << c.path;
}

TEST(InputFile, AnUnreadableFileGivesTheSystemsReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const common::ScratchDirectory scratch("common-test");
    const fs::path file = scratch.path() / "locked.raw";
    std::ofstream(file) << "bytes";
    // 0200 leaves the owner write access only, so the file exists and is regular but cannot be
    // read.
    ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
    EXPECT_EQ(common::inputFileProblem(file), std::optional<std::string>("Permission denied"));
}

} // namespace
