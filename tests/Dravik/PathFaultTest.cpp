// The raw readers and the preview writers given files they may not read,
// directories they may not write, directories where files belong, and names
// beyond ASCII.

#include "ChildProcess.h"
#include "DngFixtures.h"
#include "FileBytes.h"

#include <Common/ScratchDirectory.h>
#include <Dravik/DVKRawDevelop.h>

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

// Shared by the raw file's fixture and by previewJpeg() in the expectations, so the two cannot
// drift apart.
const JpegPreview kPreview{32, 24, true, false};

// Gives each test its own directory holding one raw file with an embedded preview. Tests copy that
// file or put obstacles beside it.
class PathFaults : public testing::Test {
protected:
    void SetUp() override {
        // Some tests run their calls in an unprivileged child. It has to reach the files in here,
        // or it would be refused for the wrong reason.
        openToOtherUsers(directory.path());
        DngDescription description = bayerDng();
        description.preview = kPreview;
        raw = directory.writeFile("raw.dng", writeDng(description));
    }

    fs::path at(const std::string& name) const { return directory.path() / name; }

    common::ScratchDirectory directory;
    fs::path raw;
};

TEST_F(PathFaults, UnreadableRawFileIsRefused) {
    fs::copy_file(raw, at("locked.dng"));
    // Mode 0 takes away every permission, but root may read the file all the same. That is why the
    // calls below run in an unprivileged child.
    ASSERT_EQ(::chmod(at("locked.dng").c_str(), 0), 0);

    // The child is a separate process, so its checks are gathered in ChildChecks and reach the
    // test only through the exit status, where 0 means that all of them passed.
    const int status = runUnprivileged([&] {
        ChildChecks check;
        // The readable twin shows that the child reaches everything else.
        DVKRawDevelop readable;
        check.expect(readable.setupWithRawFile(raw.string()), "the readable raw file opens");
        DVKRawDevelop locked;
        check.expect(!locked.setupWithRawFile(at("locked.dng").string()), "setupWithRawFile refuses");
        check.expect(!DVKRawDevelop::unpackThumbFromRawFile(at("locked.dng").string(), at("thumb.jpg").string()),
                     "unpackThumbFromRawFile refuses");
        const DVKPreviewOutcome outcome =
            DVKRawDevelop::unpackThumbFromRawFileWithOutcome(at("locked.dng").string(), at("thumb.jpg").string());
        check.expect(outcome.status == DVKPreviewStatus::CannotOpenRaw, "the raw file cannot be opened");
        check.expect(outcome.message.find("Permission denied") != std::string::npos, "the system's reason");
        check.expect(outcome.message.find("locked.dng") != std::string::npos, "the file named");
        return check.passed();
    });
    EXPECT_EQ(status, 0);
    // Checked from the parent, after both class methods were given this target: a refused raw file
    // must not leave even an empty preview.
    EXPECT_FALSE(fs::exists(at("thumb.jpg")));
}

TEST_F(PathFaults, PreviewWritersLeaveAnUnwritableDirectoryAsItWas) {
    const fs::path locked = at("locked");
    fs::create_directory(locked);
    // Mode 0555 still allows listing and entering the directory but not creating a name in it, so
    // a temporary file is refused just like the preview itself.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

    const int status = runUnprivileged([&] {
        ChildChecks check;
        DVKRawDevelop develop;
        check.expect(develop.setupWithRawFile(raw.string()), "the raw file opens");
        const DVKPreviewOutcome outcome = develop.saveEmbeddedJPEGWithOutcome((locked / "x.jpg").string());
        check.expect(outcome.status == DVKPreviewStatus::WriteFailed, "the write fails");
        check.expect(outcome.message.find("Permission denied") != std::string::npos, "the system's reason");
        check.expect(DVKRawDevelop::unpackThumbFromRawFile(raw.string(), (locked / "y.jpg").string()),
                     "the preview is unpacked though it cannot be written");
        return check.passed();
    });
    EXPECT_EQ(status, 0);
    // Covers both writers at once: no x.jpg, no y.jpg, no companion and no temporary file.
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST_F(PathFaults, DirectoriesWhereFilesBelong) {
    // Each directory blocks a different path: shots.jpg a preview, x the companion of x.jpg (the
    // preview's name without its extension), and thumb.jpg the target of the class method.
    fs::create_directory(at("shots.jpg"));
    fs::create_directory(at("x"));
    fs::create_directory(at("thumb.jpg"));

    // Raw readers.
    DVKRawDevelop fromDirectory;
    EXPECT_FALSE(fromDirectory.setupWithRawFile(directory.path().string()));
    EXPECT_FALSE(DVKRawDevelop::unpackThumbFromRawFile(directory.path().string(), at("new.jpg").string()));
    EXPECT_FALSE(fs::exists(at("new.jpg")));

    // A preview path that is a directory stays one, and its companion goes
    // unwritten with it.
    {
        DVKRawDevelop develop;
        ASSERT_TRUE(develop.setupWithRawFile(raw.string()));
        // This form's result is not looked at here, so the outcome is read from the directory
        // afterwards.
        develop.saveEmbeddedJPEG(at("shots.jpg").string());
        EXPECT_TRUE(fs::is_directory(at("shots.jpg")));
        EXPECT_TRUE(fs::is_empty(at("shots.jpg")));
        EXPECT_FALSE(fs::exists(at("shots")));
    }
    // A companion path that is a directory stays one; the preview is still written.
    {
        DVKRawDevelop develop;
        ASSERT_TRUE(develop.setupWithRawFile(raw.string()));
        develop.saveEmbeddedJPEG(at("x.jpg").string());
        EXPECT_TRUE(fs::is_directory(at("x")));
        EXPECT_TRUE(fs::is_empty(at("x")));
        EXPECT_EQ(readFileBytes(at("x.jpg")), previewJpeg(kPreview));
    }
    // True means that the preview could be unpacked from the raw file, not that it was written;
    // the directory at the target stays empty.
    EXPECT_TRUE(DVKRawDevelop::unpackThumbFromRawFile(raw.string(), at("thumb.jpg").string()));
    EXPECT_TRUE(fs::is_directory(at("thumb.jpg")));
    EXPECT_TRUE(fs::is_empty(at("thumb.jpg")));

    // Leftover temporaries of failed writes would show here.
    EXPECT_EQ(directory.fileNames(), (std::vector<std::string>{"raw.dng", "shots.jpg", "thumb.jpg", "x", "x.jpg"}));
}

// The names mix Latin letters with marks, Chinese and Cyrillic, and some contain a space. They
// pass through opening, unpacking, preview and companion, so a step that converts or cuts the path
// would miss its file.
TEST_F(PathFaults, NamesBeyondAsciiWorkEverywhere) {
    const fs::path folder = at("Ærøskøbing 写真");
    fs::create_directory(folder);
    const fs::path rawCopy = folder / "Фото 1.dng";
    fs::copy_file(raw, rawCopy);

    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(rawCopy.string()));
    EXPECT_NE(develop.unpack(), nullptr);
    develop.saveEmbeddedJPEG((folder / "Фото 1.jpg").string());
    const Bytes expectedPreview = previewJpeg(kPreview);
    EXPECT_EQ(readFileBytes(folder / "Фото 1.jpg"), expectedPreview);
    // The companion's name is the preview's without .jpg, and its content here is four zero bytes.
    EXPECT_EQ(readFileBytes(folder / "Фото 1"), (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(DVKRawDevelop::unpackThumbFromRawFile(rawCopy.string(), (folder / "Ölfarbe.jpg").string()));
    EXPECT_EQ(readFileBytes(folder / "Ölfarbe.jpg"), expectedPreview);
}

} // namespace
