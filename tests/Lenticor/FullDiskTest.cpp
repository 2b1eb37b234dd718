// Archive writes that the file system cuts short, as a full disk does (a file
// size limit in a child process): the old archive stays whole, and no
// temporary file stays behind.

#include "ChildProcess.h"
#include "FileBytes.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using common::ScratchDirectory;
using tests::helpers::readFileBytes;
using tests::helpers::runWithFileSizeLimit;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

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

// Limits from nothing at all to one byte short of the whole new archive.
TEST(FullDisk, ArchiveWriteKeepsTheOldArchive) {
    const ScratchDirectory scratch;
    const std::vector<LTLens> lenses = someLenses();
    const fs::path probe = scratch.path() / "probe.lcp";
    ASSERT_TRUE(LTLenticor(probe.string()).archiveLensesWithOutcome(lenses).written());
    const std::uint64_t fullSize = fs::file_size(probe);

    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{6}, fullSize / 2, fullSize - 1}) {
        const ScratchDirectory directory;
        const std::string path = (directory.path() / "lenses.lcp").string();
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
        EXPECT_EQ(directory.fileNames(), std::vector<std::string>{"lenses.lcp"}) << "limit " << limit;
    }
}

TEST(FullDisk, ArchiveThatJustFitsIsWritten) {
    const ScratchDirectory directory;
    const std::vector<LTLens> lenses = someLenses();
    const std::string path = (directory.path() / "lenses.lcp").string();
    ASSERT_TRUE(LTLenticor(path).archiveLensesWithOutcome(lenses).written());
    const Bytes expected = readFileBytes(path);
    LTLenticor(path).archiveLenses({});

    EXPECT_EQ(runWithFileSizeLimit(expected.size(), [&] { return LTLenticor(path).archiveLensesWithOutcome(lenses).written(); }),
              0);
    EXPECT_EQ(readFileBytes(path), expected);
}

} // namespace
