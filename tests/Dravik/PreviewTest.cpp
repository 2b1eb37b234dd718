// Embedded previews and their orientation companion, on DNG files with a
// preview of our own and on a genuine camera file.

#include "DevelopFixture.h"
#include "CameraFiles.h"
#include "FileBytes.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>
#include <Dravik/DVKRawDevelop.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tests::helpers;
using common::ScratchDirectory;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Tests that care only about whether a preview exists pass {} here, which gives a
// value-initialized JpegPreview. The preview and the orientation are set independently of each
// other on top of the fixture's plain Bayer description.
DngDescription dngWithPreview(JpegPreview preview, std::uint16_t tiffOrientation = 1) {
    DngDescription d = bayerDng();
    d.preview = preview;
    d.orientation = tiffOrientation;
    return d;
}

// The size test has to come first: with a tail longer than bytes, the start iterator would lie
// before the buffer. An empty tail matches any input, so callers must make sure theirs holds
// something.
bool endsWith(const Bytes& bytes, const Bytes& tail) {
    return bytes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<long>(tail.size()));
}

Bytes asBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

class Preview : public testing::Test {
protected:
    ScratchDirectory directory;

    // A test that needs a second raw file beside raw.dng passes its own name, as with plain.dng
    // and shot.dng.
    fs::path writeRaw(const DngDescription& description, const std::string& name = "raw.dng") {
        return directory.writeFile(name, writeDng(description));
    }
    fs::path at(const std::string& name) const { return directory.path() / name; }
};

TEST_F(Preview, JpegWithoutExifGetsABlockInsertedAfterTheStartMarker) {
    // The first flag makes the preview begin with an Exif block, the second makes it uncompressed
    // RGB instead of a JPEG. With both off, this is a 64 by 48 JPEG without Exif.
    const JpegPreview preview{64, 48, false, false};
    const Bytes embedded = previewJpeg(preview);
    // Checks the precondition: the first segment's identifier sits at offset 6, after the 2-byte
    // start marker, 2-byte segment marker and 2-byte length. If it were already "Exif", no block
    // would need inserting.
    ASSERT_NE(std::memcmp(embedded.data() + 6, "Exif", 4), 0);

    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(writeRaw(dngWithPreview(preview)).string()));
    develop.saveEmbeddedJPEG(at("x.jpg").string());

    const Bytes written = readFileBytes(at("x.jpg"));
    ASSERT_GT(written.size(), embedded.size());
    // FF D8 is the JPEG start marker and FF E1 the APP1 marker, so the inserted block must be the
    // very first segment.
    EXPECT_EQ(written[0], 0xFF);
    EXPECT_EQ(written[1], 0xD8);
    EXPECT_EQ(written[2], 0xFF);
    EXPECT_EQ(written[3], 0xE1);
    EXPECT_EQ(std::memcmp(written.data() + 6, "Exif\0", 5), 0);
    // The embedded image is compared without its first two bytes, because its start marker now
    // stands ahead of the inserted block. Everything after that marker must follow unchanged.
    EXPECT_TRUE(endsWith(written, Bytes(embedded.begin() + 2, embedded.end())));
}

TEST_F(Preview, JpegThatBeginsWithExifIsWrittenByteForByte) {
    const JpegPreview preview{64, 48, true, false};
    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(writeRaw(dngWithPreview(preview)).string()));
    develop.saveEmbeddedJPEG(at("x.jpg").string());
    // Comparing the whole file also rules out a second Exif block in front of the existing one.
    EXPECT_EQ(readFileBytes(at("x.jpg")), previewJpeg(preview));
}

TEST_F(Preview, UncompressedRgbBecomesAP6Bitmap) {
    const JpegPreview preview{40, 30, false, true};
    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(writeRaw(dngWithPreview(preview)).string()));
    develop.saveEmbeddedJPEG(at("x.ppm").string());

    // A P6 header ends with a single newline after the maximum value, and the samples follow at
    // once: 40 x 30 pixels of 3 bytes make 3600 bytes.
    Bytes expected = asBytes("P6\n40 30\n255\n");
    const Bytes pixels = previewPixels(preview);
    expected.insert(expected.end(), pixels.begin(), pixels.end());
    EXPECT_EQ(readFileBytes(at("x.ppm")), expected);
}

TEST_F(Preview, CompanionHoldsTheOrientationOfTheCallAsFourLittleEndianBytes) {
    // TIFF orientation 6 (rotate clockwise) is decoder flip 6.
    const fs::path raw = writeRaw(dngWithPreview({}, 6));
    {
        DVKRawDevelop develop;
        // This object develops the description itself; the file in raw serves only the second
        // block.
        ASSERT_NE(tests::dravik::developDng(develop, dngWithPreview({}, 6)), nullptr);
        ASSERT_EQ(develop.orientation(), 6);
        develop.saveEmbeddedJPEG(at("x.jpg").string());
        // The companion's path is the target without its extension, x.jpg giving x. Orientation 6
        // as a 32-bit little-endian integer is 06 00 00 00.
        EXPECT_EQ(readFileBytes(at("x")), (Bytes{6, 0, 0, 0}));
        EXPECT_TRUE(fs::exists(at("x.jpg")));
    }
    {
        // Before unpacking, the object's orientation is still 0.
        DVKRawDevelop develop;
        ASSERT_TRUE(develop.setupWithRawFile(raw.string()));
        // Only the last extension is dropped, so the companion is before.unpack, which also keeps
        // it apart from the first block's x.
        develop.saveEmbeddedJPEG(at("before.unpack.jpg").string());
        EXPECT_EQ(readFileBytes(at("before.unpack")), (Bytes{0, 0, 0, 0}));
    }
}

TEST_F(Preview, NothingIsWrittenWithoutADecoderAPathOrAPreview) {
    DVKRawDevelop failed;
    EXPECT_FALSE(failed.setupWithRawFile(at("missing.dng").string()));
    failed.saveEmbeddedJPEG(at("a.jpg").string());

    DVKRawDevelop noPath;
    ASSERT_TRUE(noPath.setupWithRawFile(writeRaw(dngWithPreview({})).string()));
    // This file does hold a preview, so the absent path is the only reason to write nothing.
    noPath.saveEmbeddedJPEG(std::nullopt);

    DVKRawDevelop noPreview;
    ASSERT_TRUE(noPreview.setupWithRawFile(writeRaw(bayerDng(), "plain.dng").string()));
    noPreview.saveEmbeddedJPEG(at("b.jpg").string());

    // The names without extension are checked too, so a companion written without its preview
    // fails the test.
    for (const char* name : {"a.jpg", "a", "b.jpg", "b"}) EXPECT_FALSE(fs::exists(at(name))) << name;
}

TEST_F(Preview, OnlyTheFirstCallOnAnOpenedFileWrites) {
    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(writeRaw(dngWithPreview({})).string()));
    develop.saveEmbeddedJPEG(at("first.jpg").string());
    develop.saveEmbeddedJPEG(at("second.jpg").string());
    EXPECT_TRUE(fs::exists(at("first.jpg")));
    EXPECT_TRUE(fs::exists(at("first")));
    EXPECT_FALSE(fs::exists(at("second.jpg")));
    EXPECT_FALSE(fs::exists(at("second")));
}

TEST_F(Preview, CompanionNeverOverwritesThePreviewOrTheRawFile) {
    const JpegPreview preview{64, 48, true, false};
    {
        // Without an extension the companion path is the preview path itself.
        DVKRawDevelop develop;
        ASSERT_TRUE(develop.setupWithRawFile(writeRaw(dngWithPreview(preview)).string()));
        develop.saveEmbeddedJPEG(at("bare").string());
        EXPECT_EQ(readFileBytes(at("bare")), previewJpeg(preview));
    }
    {
        // raw.dng.jpg would put the companion on raw.dng, the file being read.
        const fs::path raw = writeRaw(dngWithPreview(preview), "shot.dng");
        // Read before the call, so that the comparison below would reveal any write to the raw
        // file.
        const Bytes original = readFileBytes(raw);
        DVKRawDevelop develop;
        ASSERT_TRUE(develop.setupWithRawFile(raw.string()));
        develop.saveEmbeddedJPEG(at("shot.dng.jpg").string());
        EXPECT_EQ(readFileBytes(at("shot.dng.jpg")), previewJpeg(preview));
        EXPECT_EQ(readFileBytes(raw), original);
    }
}

TEST_F(Preview, ReplacesOldFilesWholeAndLeavesNoTemporaryFiles) {
    const JpegPreview preview{64, 48, true, false};
    directory.writeFile("x.jpg", asBytes("an older preview"));
    // The old value 8 differs from the 0 expected below, so a companion left in place would be
    // noticed.
    directory.writeFile("x", Bytes{8, 0, 0, 0});  // an earlier companion

    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(writeRaw(dngWithPreview(preview)).string()));
    develop.saveEmbeddedJPEG(at("x.jpg").string());

    EXPECT_EQ(readFileBytes(at("x.jpg")), previewJpeg(preview));
    // The file is opened but not unpacked, so the orientation written is 0.
    EXPECT_EQ(readFileBytes(at("x")), (Bytes{0, 0, 0, 0}));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory.path())) names.push_back(entry.path().filename());
    // Directory iteration has no specified order, so the names are sorted before the exact
    // comparison, in which any leftover file shows up as an extra name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"raw.dng", "x", "x.jpg"}));
}

TEST_F(Preview, ClassMethodWritesThePreviewAndNoCompanion) {
    const JpegPreview preview{64, 48, true, false};
    const fs::path raw = writeRaw(dngWithPreview(preview));
    EXPECT_TRUE(DVKRawDevelop::unpackThumbFromRawFile(raw.string(), at("x.jpg").string()));
    EXPECT_EQ(readFileBytes(at("x.jpg")), previewJpeg(preview));
    // x is where saveEmbeddedJPEG would have put the companion for this target.
    EXPECT_FALSE(fs::exists(at("x")));
}

TEST_F(Preview, ClassMethodResults) {
    const fs::path raw = writeRaw(dngWithPreview({}));
    const fs::path text = directory.writeFile("notes.txt", asBytes("not a raw file\n"));
    const fs::path plain = writeRaw(bayerDng(), "plain.dng");
    // The result and the written file are separate columns because they can differ: with a missing
    // target directory the method still returns true although no file appears.
    const struct {
        const char* name;
        std::optional<std::string> rawPath;
        fs::path target;
        bool result;
        bool targetWritten;
    } cases[] = {
        {"text file", text.string(), at("t.jpg"), false, false},
        {"no preview", plain.string(), at("p.jpg"), false, false},
        {"absent raw path", std::nullopt, at("n.jpg"), false, false},
        {"missing directory", raw.string(), at("missing/dir/m.jpg"), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DVKRawDevelop::unpackThumbFromRawFile(c.rawPath, c.target.string()), c.result) << c.name;
        EXPECT_EQ(fs::exists(c.target), c.targetWritten) << c.name;
    }
    // Kept out of the table because its target column is a plain path and cannot be absent.
    EXPECT_TRUE(DVKRawDevelop::unpackThumbFromRawFile(raw.string(), std::nullopt)) << "absent target: nothing to write";
}

TEST(RealCameraPreview, MatchesTheEmbeddedImageThatExiftoolExtracts) {
    const fs::path raw = tests::helpers::kCanonEos30dRaw;
    if (!fs::exists(raw)) GTEST_SKIP() << raw << " is missing (Debian package rawtran-doc)";
    // The shell's command -v exits with a non-zero status when the tool is not on the path.
    if (tests::helpers::runCommand("command -v exiftool >/dev/null").exitStatus != 0)
        GTEST_SKIP() << "exiftool is not installed";

    ScratchDirectory directory;
    const fs::path ours = directory.path() / "ours.jpg";
    const fs::path theirs = directory.path() / "theirs.jpg";
    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(raw.string()));
    develop.saveEmbeddedJPEG(ours.string());
    using tests::helpers::shellQuoted;
    // The -b option emits the raw image bytes, which the shell redirects into the file; both paths
    // are quoted because they pass through that shell.
    ASSERT_EQ(tests::helpers::runCommand("exiftool -b -PreviewImage " + shellQuoted(raw.string()) + " > " +
                                       shellQuoted(theirs.string()))
                  .exitStatus,
              0);

    // The camera's preview lacks an EXIF block: ours is that image with one inserted.
    const Bytes oursBytes = readFileBytes(ours);
    const Bytes theirsBytes = readFileBytes(theirs);
    // Guards the begin() + 2 below, and keeps the tail from being empty, which endsWith would
    // accept for any file.
    ASSERT_GT(theirsBytes.size(), 2u);
    EXPECT_TRUE(endsWith(oursBytes, Bytes(theirsBytes.begin() + 2, theirsBytes.end())));

    // With -s3 exiftool prints bare values without tag names, so the two outputs can be compared
    // as text.
    auto dimensions = [](const fs::path& file) {
        return tests::helpers::runCommand("exiftool -s3 -ImageWidth -ImageHeight " + shellQuoted(file.string()))
            .standardOutput;
    };
    const std::string size = dimensions(ours);
    EXPECT_EQ(size, dimensions(theirs));
    // Two empty outputs would also compare equal, so the size itself must be present.
    EXPECT_NE(size, "") << "exiftool reads our preview as an image";
}

} // namespace
