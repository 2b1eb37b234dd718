/*
 * Deals the input's eight-byte words in turn to four running sums, then folds those into one
 * digest.
 */
#include "ContentDigest.h"

#include "LittleEndianBytes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace lenticor::detail {

std::uint64_t contentDigest(std::span<const std::uint8_t> bytes) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    // The odd multiplier and the xor shift are both reversible, so different words never turn the
    // same sum into equal results.
    const auto mix = [](std::uint64_t sum, std::uint64_t word) {
        sum = (sum ^ word) * kMultiplier;
        return sum ^ (sum >> 29);
    };
    // The length seeds a lane, so that trailing zero bytes count.
    std::uint64_t lanes[4] = {bytes.size(), 1, 2, 3};
    const std::uint8_t* data = bytes.data();
    std::size_t at = 0;
    for (; at + 32 <= bytes.size(); at += 32)
        for (std::size_t lane = 0; lane < 4; ++lane) lanes[lane] = mix(lanes[lane], littleEndianAt(data + at + 8 * lane, 8));
    // At most 31 bytes remain, so lane stays below 4; 13 bytes give lane 0 eight and lane 1 five.
    for (std::size_t lane = 0; at < bytes.size(); ++lane, at += 8)
        lanes[lane] = mix(lanes[lane], littleEndianAt(data + at, std::min<std::size_t>(8, bytes.size() - at)));
    // Folding in sequence makes the result depend on which lane held which sum.
    std::uint64_t sum = lanes[0];
    for (std::size_t lane = 1; lane < 4; ++lane) sum = mix(sum, lanes[lane]);
    return sum;
}

} // namespace lenticor::detail
