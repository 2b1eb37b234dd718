// Writes that the file system cuts short, as a full disk does (a file size
// limit in a child process): the archive and the preview with its companion
// keep their old content whole, and no temporary file stays behind.

#include "ChildProcess.h"

#include "DngFixtures.h"
#include "FileBytes.h"
#include "TempDirectory.h"

#include <Dravik/DVKRawDevelop.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace dravik::testsupport;
using dravik::faults::runWithFileSizeLimit;
using dravik::test::readFileBytes;
using dravik::test::TempDirectory;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes asBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Sorts the names, because a directory is listed in no fixed order and the tests compare whole
// lists; a leftover temporary file shows up as an extra name.
std::vector<std::string> fileNames(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<LTLens> someLenses() {
    std::vector<LTLens> lenses;
    for (int i = 0; i < 20; ++i) {
        LTLens lens;
        lens.setMaker("Acme");
        lens.setModel("Zoom " + std::to_string(i));
        lens.setVignettingCorr(std::vector<LTLensCalibVignettingAttr>(4));
        lenses.push_back(std::move(lens));
    }
    return lenses;
}

} // namespace

// Limits from nothing at all to one byte short of the whole new archive.
TEST(FullDisk, ArchiveWriteKeepsTheOldArchive) {
    const TempDirectory scratch;
    const std::vector<LTLens> lenses = someLenses();
    // The probe is written without a limit, in a directory of its own, to learn the size that the
    // limits below are derived from.
    const fs::path probe = scratch.path() / "probe.lcp";
    ASSERT_TRUE(LTLenticor(probe.string()).archiveLensesWithOutcome(lenses).written());
    const std::uint64_t fullSize = fs::file_size(probe);

    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{6}, fullSize / 2, fullSize - 1}) {
        const TempDirectory directory;
        const std::string path = (directory.path() / "lenses.lcp").string();
        // The old archive is written here in the parent, before any limit applies, and holds one
        // lens, so replacing it with the twenty would change its bytes.
        LTLenticor(path).archiveLenses({lenses.front()});
        const Bytes before = readFileBytes(path);

        // Through the call that reports nothing, and through the one that does.
        EXPECT_EQ(runWithFileSizeLimit(limit, [&] {
                      LTLenticor(path).archiveLenses(lenses);
                      return LTLenticor(path).archiveLensesWithOutcome(lenses).status ==
                             LTArchiveStatus::WriteFailed;
                  }),
                  0)
            << "limit " << limit;
        EXPECT_EQ(readFileBytes(path), before) << "limit " << limit;
        EXPECT_EQ(fileNames(directory.path()), std::vector<std::string>{"lenses.lcp"}) << "limit " << limit;
    }
}

// The other side of the boundary from fullSize - 1: a limit equal to the archive's size still lets
// the last byte through, since only writes beyond it fail.
TEST(FullDisk, ArchiveThatJustFitsIsWritten) {
    const TempDirectory directory;
    const std::vector<LTLens> lenses = someLenses();
    const std::string path = (directory.path() / "lenses.lcp").string();
    ASSERT_TRUE(LTLenticor(path).archiveLensesWithOutcome(lenses).written());
    const Bytes expected = readFileBytes(path);
    // With an empty list archived in between, the comparison at the end rests on the write made
    // under the limit.
    LTLenticor(path).archiveLenses({});

    EXPECT_EQ(runWithFileSizeLimit(expected.size(), [&] { return LTLenticor(path).archiveLensesWithOutcome(lenses).written(); }),
              0);
    EXPECT_EQ(readFileBytes(path), expected);
}

namespace {

// Gives each test a raw file with an embedded preview, and two output paths beside it. The raw is
// written in the parent, where no limit applies, so a child under a limit of 0 can still read it.
class FullDiskPreview : public testing::Test {
protected:
    void SetUp() override {
        DngDescription description = bayerDng();
        description.preview = JpegPreview{64, 48, true, false};
        raw = directory.writeFile("raw.dng", writeDng(description));
        preview = directory.path() / "x.jpg";
        companion = directory.path() / "x";
        // Built from the same description as the raw's preview, this is what a complete save must
        // produce, byte for byte.
        newPreview = previewJpeg(*description.preview);
    }

    // Needed before every run: a limit of 4 replaces the companion, and the next case must start
    // from the old text again.
    void writeOldFiles() const {
        directory.writeFile("x.jpg", asBytes("an older preview"));
        directory.writeFile("x", asBytes("an older companion"));
    }

    TempDirectory directory;
    fs::path raw, preview, companion;
    Bytes newPreview;
};

} // namespace

// The preview needs more room than the companion's four bytes, so some limits
// stop only the preview: the companion is then replaced, whole.
TEST_F(FullDiskPreview, SaveEmbeddedJpegKeepsOldFilesWhole) {
    const Bytes newCompanion{0, 0, 0, 0};
    // The limit holds for each file separately, so the preview doesn't use up the companion's
    // room: 3 stops its four bytes one short, 4 lets them through exactly.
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
                      // True says only that the raw opened and the call returned; what was saved
                      // is judged from the files afterwards.
                      return true;
                  }),
                  0)
            << "limit " << c.limit;
        EXPECT_EQ(readFileBytes(preview), asBytes("an older preview")) << "limit " << c.limit;
        EXPECT_EQ(readFileBytes(companion), c.companionFits ? newCompanion : asBytes("an older companion"))
            << "limit " << c.limit;
        EXPECT_EQ(fileNames(directory.path()), (std::vector<std::string>{"raw.dng", "x", "x.jpg"}))
            << "limit " << c.limit;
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
        // The companion keeps its old text at both limits, though the larger one has room for four
        // bytes, so this call is expected to leave it alone.
        EXPECT_EQ(readFileBytes(companion), asBytes("an older companion")) << "limit " << limit;
        EXPECT_EQ(fileNames(directory.path()), (std::vector<std::string>{"raw.dng", "x", "x.jpg"}))
            << "limit " << limit;
    }
}
