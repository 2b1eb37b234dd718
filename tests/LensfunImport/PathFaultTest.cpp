// The lensfun import given files and directories it may not read, directories
// where files belong and files where directories belong, and names beyond
// ASCII.

#include "ChildProcess.h"
#include "LensfunFixture.h"

#include <Common/ScratchDirectory.h>
#include <LensfunImport/LensfunImport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace {

using namespace tests::helpers;
using lenticor::import::importLensfunDirectory;
using lenticor::import::importLensfunFile;
using lenticor::import::LensDatabase;
namespace fs = std::filesystem;

// A file the import refuses: a failure and no lens taken from it.
bool isRefused(const fs::path& file) {
    LensDatabase database;
    return importLensfunFile(file, database).has_value() && database.lenses.empty();
}

class PathFaults : public testing::Test {
protected:
    void SetUp() override {
        openToOtherUsers(directory.path());
        database = directory.path() / "db";
        fs::create_directory(database);
        writeLensfunFixture(database);
    }

    fs::path at(const std::string& name) const { return directory.path() / name; }

    common::ScratchDirectory directory;
    fs::path database;
};

TEST_F(PathFaults, UnreadableFilesAndDirectoriesAreRefused) {
    fs::copy_file(database / "acme.xml", at("locked.xml"));
    fs::create_directory(at("lockeddb"));
    fs::copy_file(database / "acme.xml", at("lockeddb") / "acme.xml");
    for (const char* name : {"locked.xml", "lockeddb"}) ASSERT_EQ(::chmod(at(name).c_str(), 0), 0);

    const int status = runUnprivileged([&] {
        ChildChecks check;
        // The readable database shows that the child reaches everything else.
        check.expect(!importLensfunDirectory(database).failure, "the readable database imports");
        check.expect(isRefused(at("locked.xml")), "importLensfunFile fails");
        check.expect(importLensfunDirectory(at("lockeddb")).failure.has_value(), "an unreadable directory fails");
        return check.passed();
    });
    EXPECT_EQ(status, 0);
}

// A directory as the file, a file as the directory, and a directory among the
// database files, which is passed over.
TEST_F(PathFaults, DirectoriesWhereFilesBelong) {
    fs::create_directory(database / "more.xml");

    EXPECT_TRUE(isRefused(database));
    EXPECT_TRUE(importLensfunDirectory(database / "acme.xml").failure.has_value());
    const auto imported = importLensfunDirectory(database);
    EXPECT_FALSE(imported.failure) << imported.failure->text();
    EXPECT_EQ(imported.database.fileCount, 2u);
}

// What is named like a database file but is no readable file fails the
// import with its name and reason, looked at before it is opened: a FIFO
// never makes the import wait, a symbolic link loop never throws.
TEST_F(PathFaults, EntriesThatAreNoFileFailTheImportWithoutWaiting) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"fifo.xml", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"loop.xml",
         [](const fs::path& p) {
             fs::create_symlink("loop2.xml", p);
             fs::create_symlink(p.filename(), p.parent_path() / "loop2.xml");
         },
         "Too many levels of symbolic links"},
        {"gone.xml", [](const fs::path& p) { fs::create_symlink("nowhere.xml", p); }, "no such file"},
        {"null.xml", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        const common::ScratchDirectory scratch;
        writeLensfunFixture(scratch.path());
        c.make(scratch.path() / c.name);
        const auto imported = importLensfunDirectory(scratch.path());
        ASSERT_TRUE(imported.failure.has_value()) << c.name;
        EXPECT_EQ(imported.failure->place.file.filename(), c.name) << imported.failure->text();
        EXPECT_EQ(imported.failure->reason, std::string("cannot read: ") + c.reason) << c.name;
        EXPECT_TRUE(imported.database.lenses.empty());
    }
}

TEST_F(PathFaults, NamesBeyondAsciiWorkEverywhere) {
    const fs::path lensFolder = at("Ærøskøbing 写真") / "Linsen Ö";
    fs::create_directories(lensFolder);
    fs::copy_file(database / "bolt.xml", lensFolder / "Болт.xml");
    const auto imported = importLensfunDirectory(lensFolder);
    ASSERT_FALSE(imported.failure) << imported.failure->text();
    ASSERT_EQ(imported.database.places.size(), 1u);
    EXPECT_EQ(imported.database.places[0].file, lensFolder / "Болт.xml");
}

} // namespace
