// Previews written while the file system cuts writes short, as a full disk
// does (a file size limit in a child process): the preview and its companion
// keep their old content whole, and no temporary file stays behind.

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
        directory.writeFile("x", asBytes("an older companion"));
    }

    common::ScratchDirectory directory;
    fs::path raw, preview, companion;
    Bytes newPreview;
};

// The preview needs more room than the companion's four bytes, so some limits
// stop only the preview: the companion is then replaced, whole.
TEST_F(FullDiskPreview, SaveEmbeddedJpegKeepsOldFilesWhole) {
    const Bytes newCompanion{0, 0, 0, 0};
    const struct {
        std::uint64_t limit;
        bool companionFits;
    } cases[] = {{0, false}, {3, false}, {4, true}, {newPreview.size() / 2, true}, {newPreview.size() - 1, true}};
    for (const auto& c : cases) {
        writeOldFiles();
        EXPECT_EQ(runWithFileSizeLimit(c.limit, [&] {
                      DVKRawDevelop develop;
                      if (!develop.setupWithRawFile(raw.string())) return false;
                      develop.saveEmbeddedJPEG(preview.string());
                      return true;
                  }),
                  0)
            << "limit " << c.limit;
        EXPECT_EQ(readFileBytes(preview), asBytes("an older preview")) << "limit " << c.limit;
        EXPECT_EQ(readFileBytes(companion), c.companionFits ? newCompanion : asBytes("an older companion"))
            << "limit " << c.limit;
        EXPECT_EQ(directory.fileNames(), (std::vector<std::string>{"raw.dng", "x", "x.jpg"})) << "limit " << c.limit;
    }

    // With room for the whole preview both files are replaced.
    writeOldFiles();
    EXPECT_EQ(runWithFileSizeLimit(newPreview.size(), [&] {
                  DVKRawDevelop develop;
                  if (!develop.setupWithRawFile(raw.string())) return false;
                  develop.saveEmbeddedJPEG(preview.string());
                  return true;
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
        EXPECT_EQ(readFileBytes(companion), asBytes("an older companion")) << "limit " << limit;
        EXPECT_EQ(directory.fileNames(), (std::vector<std::string>{"raw.dng", "x", "x.jpg"})) << "limit " << limit;
    }
}

} // namespace
