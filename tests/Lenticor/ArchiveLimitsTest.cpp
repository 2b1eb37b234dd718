// Archive totals that would take gigabytes to reach through the public
// interface, checked on the size planner that archiveLenses consults first.

#include "ArchiveBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using lenticor::detail::checkArchiveTotals;
using lenticor::detail::LensFootprint;

// Widened before the shift, since shifting a 32-bit int by 32 is undefined. The largest value 32
// bits hold is k4GiB - 1, so 2^31 + (2^31 - 1) bytes of lens data pass and 2^31 + 2^31 are
// refused.
constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

// An empty expected status means the totals are accepted; lensIndex is then not compared.
struct TotalsCase {
    const char* name;
    std::vector<LensFootprint> lenses;
    std::optional<LTArchiveStatus> expected;
    std::optional<std::size_t> lensIndex;
};

std::vector<LensFootprint> repeated(std::size_t count, LensFootprint footprint) {
    return std::vector<LensFootprint>(count, footprint);
}

// A footprint is a record's size and its name text's size, so gigabytes are described without
// being allocated. In the last case the index takes 2 + 2 * 10 + 1000 = 1022 bytes, and the second
// record starts at exactly 2^32 - 1.
TEST(ArchiveTotals, RefuseWhatTheFormatCannotAddress) {
    const TotalsCase cases[] = {
        {"no lenses", {}, std::nullopt, std::nullopt},
        {"most lenses", repeated(65535, {22, 4}), std::nullopt, std::nullopt},
        {"one lens too many", repeated(65536, {22, 4}), LTArchiveStatus::TooManyLenses, std::nullopt},
        {"lens data just below 4 GiB", {{k4GiB / 2, 4}, {k4GiB / 2 - 1, 4}}, std::nullopt, std::nullopt},
        {"lens data of 4 GiB", {{k4GiB / 2, 4}, {k4GiB / 2, 4}}, LTArchiveStatus::TooLarge, std::nullopt},
        // 2 + 65535 * (10 + 65535) bytes of index.
        {"index beyond 32 bits", repeated(65535, {22, 65535}), LTArchiveStatus::TooLarge, std::nullopt},
        // The second record would start at 6 + 1022 + (4 GiB - 256): past 32-bit offsets.
        {"record start beyond 32 bits", {{k4GiB - 256, 1000}, {22, 0}}, LTArchiveStatus::TooLarge, 1},
        {"last record start just within", {{k4GiB - 1 - 6 - 1022, 1000}, {22, 0}}, std::nullopt, std::nullopt},
    };
    for (const TotalsCase& c : cases) {
        const auto refused = checkArchiveTotals(c.lenses);
        ASSERT_EQ(refused.has_value(), c.expected.has_value()) << c.name;
        // The assertion above has matched both optionals, so past this line refused and c.expected
        // hold values.
        if (!refused) continue;
        EXPECT_EQ(refused->status, *c.expected) << c.name;
        EXPECT_EQ(refused->lensIndex, c.lensIndex) << c.name;
        EXPECT_FALSE(refused->message.empty()) << c.name;
    }
}

} // namespace
