// The catalogue given an archive it may not read, a directory it may not
// write, and names beyond ASCII.

#include "ChildProcess.h"
#include "FileBytes.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace tests::helpers;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The single lens that the tests store and then look for by maker "Acme" and model "Zoom".
LTLens acmeLens() {
    LTLens lens;
    lens.setMaker("Acme");
    lens.setModel("Zoom 24-70mm");
    return lens;
}

// Every test gets a fresh directory holding a readable archive of one lens, so permissions changed
// by one test never reach another.
class PathFaults : public testing::Test {
protected:
    // The directory is opened to other users first, because the checks run in a child without this
    // process's privileges and must still reach the files in it.
    void SetUp() override {
        openToOtherUsers(directory.path());
        archive = (directory.path() / "lenses.lcp").string();
        ASSERT_TRUE(LTLenticor(archive).archiveLensesWithOutcome({acmeLens()}).written());
    }

    fs::path at(const std::string& name) const { return directory.path() / name; }

    common::ScratchDirectory directory;
    std::string archive;
};

TEST_F(PathFaults, UnreadableArchiveIsRefusedByEveryQuery) {
    fs::copy_file(archive, at("locked.lcp"));
    // Mode 0 takes away every permission, the owner's included.
    ASSERT_EQ(::chmod(at("locked.lcp").c_str(), 0), 0);

    // Mode bits do not stop root, so the queries run in an unprivileged child; otherwise the test
    // would fail when run as root. The child's verdict comes back as its status, and 0 means every
    // check passed.
    const int status = runUnprivileged([&] {
        ChildChecks check;
        // The readable twin shows that the child reaches everything else.
        check.expect(LTLenticor(archive).allMakers().has_value(), "the readable archive is read");
        const LTLenticor catalogue(at("locked.lcp").string());
        // No value at all is expected here. A present but empty list would fail the check, as it
        // would pass for an archive without lenses.
        check.expect(!catalogue.allMakers(), "allMakers gives nothing");
        check.expect(!catalogue.lensesWithMaker("Acme"), "lensesWithMaker gives nothing");
        check.expect(!catalogue.findLensWithLensMaker("Acme", "Zoom"), "findLensWithLensMaker gives nothing");
        return check.passed();
    });
    EXPECT_EQ(status, 0);
}

// A companion the matcher may not read is passed over with the system's
// reason, never taken for no companion at all.
TEST_F(PathFaults, UnreadableCompanionIsNamed) {
    // The companion has to be written while the directory and file are still accessible, before
    // its permissions go.
    ASSERT_TRUE(LTWriteCatalogueContextFor(archive, {{{"Acme", "Zoom 24-70mm", {"Acme X"}, 1, 1.5f, 0, 0, ""}}, {}, {}})
                    .written());
    const std::string companion = LTCatalogueContextPath(archive);
    // Only the companion is locked. The archive stays readable, so the matcher can still open and
    // report the problem.
    ASSERT_EQ(::chmod(companion.c_str(), 0), 0);

    const int status = runUnprivileged([&] {
        ChildChecks check;
        const auto matcher = LTLensMatcher::open(archive);
        check.expect(matcher.has_value(), "the archive opens");
        // Testing matcher first turns a failed open into failed checks instead of a dereference of
        // nothing.
        check.expect(matcher && !matcher->hasContext(), "the companion is not used");
        check.expect(matcher && matcher->contextProblem() == companion + " cannot be read: Permission denied",
                     "the companion's problem is named");
        return check.passed();
    });
    EXPECT_EQ(status, 0);
}

TEST_F(PathFaults, WriterLeavesAnUnwritableDirectoryAsItWas) {
    const fs::path locked = at("locked");
    fs::create_directory(locked);
    const std::string lockedArchive = (locked / "lenses.lcp").string();
    // The old archive holds no lenses while the child tries to write one, so an overwrite would
    // change the bytes compared at the end.
    ASSERT_TRUE(LTLenticor(lockedArchive).archiveLensesWithOutcome({}).written());
    const Bytes oldArchive = readFileBytes(lockedArchive);
    // 0555 still lets others list and enter the directory but not create, rename or remove files
    // in it.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

    const int status = runUnprivileged([&] {
        ChildChecks check;
        check.expect(LTLenticor(lockedArchive).archiveLensesWithOutcome({acmeLens()}).status ==
                         LTArchiveStatus::WriteFailed,
                     "the archive write fails");
        return check.passed();
    });
    EXPECT_EQ(status, 0);
    // The listing catches a temporary file left behind by the failed write, which comparing the
    // archive's bytes alone would miss.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(locked)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"lenses.lcp"});
    EXPECT_EQ(readFileBytes(lockedArchive), oldArchive);
}

// Both the folder and the file name go beyond ASCII, so writing and each kind of query must carry
// the whole path through unchanged.
TEST_F(PathFaults, NamesBeyondAsciiWorkEverywhere) {
    const fs::path folder = at("Ærøskøbing 写真");
    fs::create_directory(folder);
    const std::string lcp = (folder / "Objektive Ö.lcp").string();
    ASSERT_TRUE(LTLenticor(lcp).archiveLensesWithOutcome({acmeLens()}).written());
    // Comparing with a plain vector also fails when there is no value, so no separate has_value
    // check is needed.
    EXPECT_EQ(LTLenticor(lcp).allMakers(), std::vector<std::string>{"Acme"});
    ASSERT_TRUE(LTLenticor(lcp).findLensWithLensMaker("Acme", "Zoom").has_value());
    ASSERT_TRUE(LTLenticor(lcp).lensesWithMaker("Acme").has_value());
}

} // namespace
