// Every interface that takes a path, given files it may not read, directories
// where files belong, and names beyond ASCII.

#include "ChildProcess.h"

#include "DngFixtures.h"
#include "FileBytes.h"
#include "LensfunFixture.h"
#include "LensfunImport.h"
#include "TempDirectory.h"

#include <Dravik/DVKRawDevelop.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace dravik::testsupport;
using dravik::faults::runUnprivileged;
using dravik::test::readFileBytes;
using dravik::test::TempDirectory;
using lenticor::import::importLensfunDirectory;
using lenticor::import::importLensfunFile;
using lenticor::import::LensDatabase;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Checks made in a child process, where test assertions cannot report: each
// failed one is printed, and the child's exit status says whether all held.
class ChildChecks {
public:
    // One failed check marks the whole run for good, since a later success never sets the flag
    // back. The message goes to stderr because the parent learns nothing but the exit status.
    void expect(bool holds, const char* what) {
        if (holds) return;
        std::fprintf(stderr, "failed in child: %s\n", what);
        passed_ = false;
    }
    bool passed() const { return passed_; }

private:
    bool passed_ = true;
};

// The four preview values are repeated in the tests below, which compare extracted files with
// previewJpeg of the same description. Change them here and those expectations must change too.
Bytes rawWithPreview() {
    DngDescription description = bayerDng();
    description.preview = JpegPreview{32, 24, true, false};
    return writeDng(description);
}

LTLens acmeLens() {
    LTLens lens;
    lens.setMaker("Acme");
    lens.setModel("Zoom 24-70mm");
    return lens;
}

// Asks for two things: an error must be reported and the database must still hold no lenses. An
// import that fails after adding some of its lenses therefore counts as false here.
bool hasFailure(const fs::path& file) {
    LensDatabase database;
    return importLensfunFile(file, database).has_value() && database.lenses.empty();
}

class PathFaults : public testing::Test {
protected:
    void SetUp() override {
        // Others may enter, so that an unprivileged child reaches the files.
        fs::permissions(directory.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                              fs::perms::group_read | fs::perms::others_read);
        raw = directory.writeFile("raw.dng", rawWithPreview());
        archive = (directory.path() / "lenses.lcp").string();
        ASSERT_TRUE(LTLenticor(archive).archiveLensesWithOutcome({acmeLens()}).written());
        database = directory.path() / "db";
        fs::create_directory(database);
        lenticor_tool_test::writeLensfunFixture(database);
    }

    // Only builds the path; nothing is created, so the same helper serves for inputs, for outputs
    // and for names that must stay absent.
    fs::path at(const std::string& name) const { return directory.path() / name; }

    TempDirectory directory;
    fs::path raw;
    std::string archive;
    fs::path database;
};

} // namespace

// Copies are made and locked by the parent, then tried in a child without root's rights, because
// root reads files whatever their mode bits say. The child's checks come back as one exit status.
TEST_F(PathFaults, UnreadableFilesAndDirectoriesAreRefusedByEveryReader) {
    // Readable twins show that the child can reach everything else.
    fs::copy_file(raw, at("locked.dng"));
    fs::copy_file(archive, at("locked.lcp"));
    fs::copy_file(database / "acme.xml", at("locked.xml"));
    fs::create_directory(at("lockeddb"));
    // The copy has to be in place before the chmod below: with mode 0 on the directory, an owner
    // other than root could no longer put anything into it.
    fs::copy_file(database / "acme.xml", at("lockeddb") / "acme.xml");
    for (const char* name : {"locked.dng", "locked.lcp", "locked.xml", "lockeddb"})
        ASSERT_EQ(::chmod(at(name).c_str(), 0), 0);

    const int status = runUnprivileged([&] {
        ChildChecks check;
        DVKRawDevelop readable;
        check.expect(readable.setupWithRawFile(raw.string()), "the readable raw file opens");
        DVKRawDevelop locked;
        check.expect(!locked.setupWithRawFile(at("locked.dng").string()), "setupWithRawFile refuses");
        // The output name is checked again by the parent after the child has ended, so that a
        // refusal which still leaves a thumb.jpg behind is noticed.
        check.expect(!DVKRawDevelop::unpackThumbFromRawFile(at("locked.dng").string(), at("thumb.jpg").string()),
                     "unpackThumbFromRawFile refuses");

        check.expect(LTLenticor(archive).allMakers().has_value(), "the readable archive is read");
        const LTLenticor catalogue(at("locked.lcp").string());
        // The result is an optional, and it is the missing value that counts as refusal. A list
        // that is present but empty would fail this check.
        check.expect(!catalogue.allMakers(), "allMakers gives nothing");
        check.expect(!catalogue.lensesWithMaker("Acme"), "lensesWithMaker gives nothing");
        check.expect(!catalogue.findLensWithLensMaker("Acme", "Zoom"), "findLensWithLensMaker gives nothing");

        check.expect(!importLensfunDirectory(database).failure, "the readable database imports");
        check.expect(hasFailure(at("locked.xml")), "importLensfunFile fails");
        check.expect(importLensfunDirectory(at("lockeddb")).failure.has_value(), "an unreadable directory fails");
        return check.passed();
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(at("thumb.jpg")));
}

// The parent writes a valid archive without lenses, then takes write permission from the
// directory. The child tries each writer, and the parent afterwards compares both the directory
// listing and the archive bytes with what was there before.
TEST_F(PathFaults, WritersLeaveAnUnwritableDirectoryAsItWas) {
    const fs::path locked = at("locked");
    fs::create_directory(locked);
    const std::string lockedArchive = (locked / "lenses.lcp").string();
    ASSERT_TRUE(LTLenticor(lockedArchive).archiveLensesWithOutcome({}).written());
    const Bytes oldArchive = readFileBytes(lockedArchive);
    // Mode 0555 still lets everyone list and enter the directory, but no entry can be created,
    // renamed or removed. The archive stays readable for the comparison at the end.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

    const int status = runUnprivileged([&] {
        ChildChecks check;
        check.expect(LTLenticor(lockedArchive).archiveLensesWithOutcome({acmeLens()}).status ==
                         LTArchiveStatus::WriteFailed,
                     "the archive write fails");
        DVKRawDevelop develop;
        check.expect(develop.setupWithRawFile(raw.string()), "the raw file opens");
        // This call gives no result to check. Had it written the preview or its companion, the
        // extra name would show in the parent's listing below.
        develop.saveEmbeddedJPEG((locked / "x.jpg").string());
        // The return value tells whether the preview could be unpacked from the raw file, not
        // whether it reached the disk, so true is expected even here.
        check.expect(DVKRawDevelop::unpackThumbFromRawFile(raw.string(), (locked / "y.jpg").string()),
                     "the preview is unpacked though it cannot be written");
        return check.passed();
    });
    EXPECT_EQ(status, 0);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(locked)) left.push_back(entry.path().filename());
    // A single expected name makes the unspecified order of directory iteration harmless. Any
    // temporary file left by a failed write would make the list longer.
    EXPECT_EQ(left, std::vector<fs::path>{"lenses.lcp"});
    EXPECT_EQ(readFileBytes(lockedArchive), oldArchive);
}

// Puts directories at the very names the calls below want to read or write. saveEmbeddedJPEG uses
// two names, the given path and the same path without its extension, so each of them is blocked in
// turn.
TEST_F(PathFaults, DirectoriesWhereFilesBelong) {
    fs::create_directory(at("shots.jpg"));
    fs::create_directory(at("x"));
    fs::create_directory(at("thumb.jpg"));
    fs::create_directory(database / "more.xml");

    // Raw readers.
    DVKRawDevelop fromDirectory;
    EXPECT_FALSE(fromDirectory.setupWithRawFile(directory.path().string()));
    EXPECT_FALSE(DVKRawDevelop::unpackThumbFromRawFile(directory.path().string(), at("new.jpg").string()));
    EXPECT_FALSE(fs::exists(at("new.jpg")));

    // A preview path that is a directory stays one; the companion is still written.
    {
        DVKRawDevelop develop;
        ASSERT_TRUE(develop.setupWithRawFile(raw.string()));
        develop.saveEmbeddedJPEG(at("shots.jpg").string());
        EXPECT_TRUE(fs::is_directory(at("shots.jpg")));
        EXPECT_TRUE(fs::is_empty(at("shots.jpg")));
        // The companion of shots.jpg is shots, without the extension. For this fixture it holds
        // four zero bytes, and it is written although the preview itself had nowhere to go.
        EXPECT_EQ(readFileBytes(at("shots")), (Bytes{0, 0, 0, 0}));
    }
    // A companion path that is a directory stays one; the preview is still written.
    {
        DVKRawDevelop develop;
        ASSERT_TRUE(develop.setupWithRawFile(raw.string()));
        develop.saveEmbeddedJPEG(at("x.jpg").string());
        EXPECT_TRUE(fs::is_directory(at("x")));
        EXPECT_TRUE(fs::is_empty(at("x")));
        EXPECT_EQ(readFileBytes(at("x.jpg")), previewJpeg(JpegPreview{32, 24, true, false}));
    }
    // As with an unwritable directory, success means that the preview was unpacked. The directory
    // in its place must come through untouched and empty.
    EXPECT_TRUE(DVKRawDevelop::unpackThumbFromRawFile(raw.string(), at("thumb.jpg").string()));
    EXPECT_TRUE(fs::is_directory(at("thumb.jpg")));
    EXPECT_TRUE(fs::is_empty(at("thumb.jpg")));

    // The lensfun import: a directory as the file, a file as the directory, and
    // a directory among the database files, which is passed over.
    EXPECT_TRUE(hasFailure(database));
    EXPECT_TRUE(importLensfunDirectory(database / "acme.xml").failure.has_value());
    const auto imported = importLensfunDirectory(database);
    EXPECT_FALSE(imported.failure) << imported.failure->text();
    // The two files are acme.xml and bolt.xml from the fixture. The directory more.xml matches by
    // extension but must neither be counted nor cause a failure.
    EXPECT_EQ(imported.database.fileCount, 2u);

    // Leftover temporaries of failed writes would show here.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // SetUp made db, lenses.lcp and raw.dng; the two saves added shots and x.jpg; shots.jpg,
    // thumb.jpg and x are the directories from above. The directory more.xml lies inside db and so
    // is not listed.
    EXPECT_EQ(names, (std::vector<std::string>{"db", "lenses.lcp", "raw.dng", "shots", "shots.jpg", "thumb.jpg",
                                               "x", "x.jpg"}));
}

// Mixes accented Latin, Cyrillic and Chinese characters and a space, in folder names as well as
// file names, and sends them through the raw reader, the preview writers, the archive and the
// lensfun import.
TEST_F(PathFaults, NamesBeyondAsciiWorkEverywhere) {
    const fs::path folder = at("Ærøskøbing 写真");
    fs::create_directory(folder);
    const fs::path rawCopy = folder / "Фото 1.dng";
    fs::copy_file(raw, rawCopy);

    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(rawCopy.string()));
    EXPECT_NE(develop.unpack(), nullptr);
    develop.saveEmbeddedJPEG((folder / "Фото 1.jpg").string());
    const Bytes expectedPreview = previewJpeg(JpegPreview{32, 24, true, false});
    EXPECT_EQ(readFileBytes(folder / "Фото 1.jpg"), expectedPreview);
    // Only the extension is dropped for the companion's name; the Cyrillic letters, the space and
    // the digit must survive unchanged.
    EXPECT_EQ(readFileBytes(folder / "Фото 1"), (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(DVKRawDevelop::unpackThumbFromRawFile(rawCopy.string(), (folder / "Ölfarbe.jpg").string()));
    EXPECT_EQ(readFileBytes(folder / "Ölfarbe.jpg"), expectedPreview);

    const std::string lcp = (folder / "Objektive Ö.lcp").string();
    ASSERT_TRUE(LTLenticor(lcp).archiveLensesWithOutcome({acmeLens()}).written());
    EXPECT_EQ(LTLenticor(lcp).allMakers(), std::vector<std::string>{"Acme"});
    ASSERT_TRUE(LTLenticor(lcp).findLensWithLensMaker("Acme", "Zoom").has_value());
    ASSERT_TRUE(LTLenticor(lcp).lensesWithMaker("Acme").has_value());

    const fs::path lensFolder = folder / "Linsen Ö";
    fs::create_directory(lensFolder);
    fs::copy_file(database / "bolt.xml", lensFolder / "Болт.xml");
    const auto imported = importLensfunDirectory(lensFolder);
    ASSERT_FALSE(imported.failure) << imported.failure->text();
    ASSERT_EQ(imported.database.places.size(), 1u);
    // The import records which file a lens came from. Comparing that path with the original shows
    // that the name is also kept intact on its way into the database.
    EXPECT_EQ(imported.database.places[0].file, lensFolder / "Болт.xml");
}
