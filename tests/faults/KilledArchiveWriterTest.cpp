// A process killed with SIGKILL at random moments while it rewrites the lens
// archive: afterwards the archive is always the whole old or the whole new one.

#include "ChildProcess.h"

#include "FileBytes.h"
#include "TempDirectory.h"

#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

using dravik::test::readFileBytes;
using dravik::test::TempDirectory;
using Bytes = std::vector<std::uint8_t>;

// A few lenses with models, so that a torn write would show in the bytes.
std::vector<LTLens> lensList(const std::string& maker, int count) {
    std::vector<LTLens> lenses;
    for (int i = 0; i < count; ++i) {
        LTLens lens;
        lens.setMaker(maker);
        lens.setModel("Model " + std::to_string(i));
        lens.setMinFocal(static_cast<float>(10 + i));
        LTLensCalibTCAAttr tca;
        tca.setFocal(static_cast<float>(i));
        lens.setTcaCorr(std::vector<LTLensCalibTCAAttr>(static_cast<std::size_t>(i + 1), tca));
        lenses.push_back(std::move(lens));
    }
    return lenses;
}

void sleepMicroseconds(long microseconds) {
    const timespec delay{0, microseconds * 1000};
    ::nanosleep(&delay, nullptr);
}

} // namespace

TEST(KilledArchiveWriter, LeavesTheWholeOldOrTheWholeNewArchive) {
    const TempDirectory directory;
    const std::string path = (directory.path() / "lenses.lcp").string();
    const std::vector<LTLens> lists[] = {lensList("Acme", 3), lensList("Bolt", 5)};
    Bytes versions[2];
    for (int i = 1; i >= 0; --i) {
        ASSERT_TRUE(LTLenticor(path).archiveLensesWithOutcome(lists[i]).written());
        versions[i] = readFileBytes(path);
    }
    ASSERT_NE(versions[0], versions[1]);

    constexpr int kKills = 1000;
    std::mt19937 random(20240601);
    // Up to a few writes' worth of time, so that kills land in every phase of
    // a write: before it, while the temporary is written or flushed, and
    // around the rename.
    std::uniform_int_distribution<long> delay(0, 3000);
    int seen[2] = {0, 0};
    for (int kill = 0; kill < kKills; ++kill) {
        std::fflush(nullptr);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // Children start with alternate versions, so that most runs change the archive.
            const LTLenticor catalogue(path);
            for (int round = kill + 1;; ++round) catalogue.archiveLenses(lists[round % 2]);
        }
        sleepMicroseconds(delay(random));
        ASSERT_EQ(::kill(writer, SIGKILL), 0);
        ASSERT_EQ(dravik::faults::waitForChild(writer), 128 + SIGKILL);

        const Bytes archive = readFileBytes(path);
        if (archive == versions[0]) ++seen[0];
        else if (archive == versions[1]) ++seen[1];
        else FAIL() << "after kill " << kill << " the archive is neither version (" << archive.size() << " bytes)";
    }
    // Both outcomes occurred, so the kills did land before and after renames.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    // Every query still reads one whole archive.
    const auto makers = LTLenticor(path).allMakers();
    ASSERT_TRUE(makers.has_value());
    EXPECT_EQ(makers->size(), 1u);
}
