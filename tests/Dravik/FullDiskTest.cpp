// Previews written while the file system cuts writes short, as a full disk
// does (a file size limit in a child process): the preview and its companion
// keep their old content whole, no temporary file stays behind, and the
// failure names the file system's reason.

#include "ChildProcess.h"
#include "DngFixtures.h"
#include "FileBytes.h"

#include <Common/ScratchDirectory.h>
#include <Dravik/DVKRawDevelop.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tests::helpers;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes asBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

class FullDiskPreview : public testing::Test {
protected:
    void SetUp() override {
        DngDescription description = bayerDng();
        description.preview = JpegPreview{64, 48, true, false};
        raw = directory.writeFile("raw.dng", writeDng(description));
        preview = directory.path() / "x.jpg";
        companion = directory.path() / "x";
        newPreview = previewJpeg(*description.preview);
    }

    void writeOldFiles() const {
        directory.writeFile("x.jpg", asBytes("an older preview"));
        directory.writeFile("x", oldCompanion);
    }

    common::ScratchDirectory directory;
    fs::path raw, preview, companion;
    Bytes newPreview;
    const Bytes oldCompanion{3, 0, 0, 0};
};

// The preview and its companion are written as a pair: whatever the limit
// stops (some stop only the preview, the companion's four bytes would still
// fit), neither old file is replaced, and the failure is the file system's.
TEST_F(FullDiskPreview, SaveEmbeddedJpegKeepsBothOldFilesWhole) {
    const Bytes newCompanion{0, 0, 0, 0};
    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{4}, newPreview.size() / 2,
                                      newPreview.size() - 1}) {
        writeOldFiles();
        EXPECT_EQ(runWithFileSizeLimit(limit,
                                       [&] {
                                           DVKRawDevelop develop;
                                           if (!develop.setupWithRawFile(raw.string())) return false;
                                           const DVKPreviewOutcome outcome =
                                               develop.saveEmbeddedJPEGWithOutcome(preview.string());
                                           ChildChecks check;
                                           check.expect(outcome.status == DVKPreviewStatus::WriteFailed,
                                                        "the write fails");
                                           check.expect(outcome.message.find(preview.string()) != std::string::npos,
                                                        "the message names the preview");
                                           check.expect(outcome.message.find(std::strerror(EFBIG)) != std::string::npos,
                                                        "the message gives the file system's reason");
                                           check.expect(outcome.companion == DVKCompanionStatus::NotWritten,
                                                        "no companion");
                                           return check.passed();
                                       }),
                  0)
            << "limit " << limit;
        EXPECT_EQ(readFileBytes(preview), asBytes("an older preview")) << "limit " << limit;
        EXPECT_EQ(readFileBytes(companion), oldCompanion) << "limit " << limit;
        EXPECT_EQ(directory.fileNames(), (std::vector<std::string>{"raw.dng", "x", "x.jpg"})) << "limit " << limit;
    }

    // With room for the whole preview both files are replaced.
    writeOldFiles();
    EXPECT_EQ(runWithFileSizeLimit(newPreview.size(), [&] {
                  DVKRawDevelop develop;
                  if (!develop.setupWithRawFile(raw.string())) return false;
                  return develop.saveEmbeddedJPEGWithOutcome(preview.string()).companion == DVKCompanionStatus::Written;
              }),
              0);
    EXPECT_EQ(readFileBytes(preview), newPreview);
    EXPECT_EQ(readFileBytes(companion), newCompanion);
}

TEST_F(FullDiskPreview, ClassMethodKeepsTheOldPreviewWhole) {
    for (const std::uint64_t limit : {std::uint64_t{0}, newPreview.size() - 1}) {
        writeOldFiles();
        // The preview was unpacked, so the call succeeds though nothing could be written.
        EXPECT_EQ(runWithFileSizeLimit(limit,
                                       [&] { return DVKRawDevelop::unpackThumbFromRawFile(raw.string(), preview.string()); }),
                  0)
            << "limit " << limit;
        EXPECT_EQ(readFileBytes(preview), asBytes("an older preview")) << "limit " << limit;
        EXPECT_EQ(readFileBytes(companion), oldCompanion) << "limit " << limit;
        EXPECT_EQ(directory.fileNames(), (std::vector<std::string>{"raw.dng", "x", "x.jpg"})) << "limit " << limit;
    }
}

} // namespace
