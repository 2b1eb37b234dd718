/*
 * Turns a develop object's black and white levels into the per-channel numbers that scale raw
 * samples to a range ending at 1. The white level is measured first, by scanning the visible area
 * in parallel, and then passed in as `white` when the levels are built. The scan shares one atomic
 * maximum between its threads; building the levels touches no shared state and reports failure
 * through `error` with an empty result.
 */
#include "SensorLevels.h"

#include "ParallelWork.h"
#include "SensorFrame.h"

#include <Common/RawKinds.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace render {

std::optional<SensorLevels> sensorLevels(const DVKRawDevelop& develop, std::uint32_t white, simd_float4 whiteBalance,
                                         bool monochrome, std::string& error) {
    if (white == 0) {
        error = "the white level is 0: nothing to scale the samples to";
        return std::nullopt;
    }
    // A monochrome sensor keeps these ones, so its `whiteBalance` is never read or checked.
    std::array<float, 4> multipliers{1, 1, 1, 1};
    if (!monochrome) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (!std::isfinite(whiteBalance[c]) || whiteBalance[c] <= 0) {
                error = "the white-balance multipliers must be positive numbers";
                return std::nullopt;
            }
        }
        // The fourth lane is the second green of a Bayer sensor; absent, it is green.
        const float fourth = std::isfinite(whiteBalance[3]) && whiteBalance[3] > 0 ? whiteBalance[3] : whiteBalance[1];
        multipliers = {whiteBalance[0], whiteBalance[1], whiteBalance[2], fourth};
        const float smallest = *std::min_element(multipliers.begin(), multipliers.end());
        // Multipliers 2, 1, 1.5, 1 stay as they are; 1, 0.5, 0.75, 0.5 become the same four.
        for (float& m : multipliers) m /= smallest;
    }

    // The white level counts from the black common to all channels (the
    // smallest); a channel with more black has that much less room above it.
    const simd_ushort4 cblack = develop.cblack();
    const std::uint16_t commonBlack = std::min({cblack[0], cblack[1], cblack[2], cblack[3]});
    SensorLevels levels;
    for (std::size_t c = 0; c < 4; ++c) {
        // With white 16000 and blacks 512, 512, 512, 520, the last channel has room 15992 and the
        // others 16000. Computed in double, so a black above the sum goes negative instead of
        // wrapping; the white level then stands in for the room.
        const double room = static_cast<double>(white) + commonBlack - cblack[c];
        levels.black[c] = cblack[c];
        levels.gain[c] = static_cast<float>(multipliers[c] / (room > 0 ? room : white));
        // A sample at the white level, levelled.
        levels.saturation[c] = static_cast<float>(room > 0 ? room : white) * levels.gain[c];
    }
    // Every channel stops where the weakest multiplier (1) takes a saturated
    // sample, which keeps blown highlights neutral.
    levels.clip = 1;
    return levels;
}

std::uint32_t pictureWhiteLevel(const DVKRawDevelop& develop, const std::uint16_t* sensor, const CfaPattern& pattern,
                                unsigned threads) {
    const std::uint32_t white = develop.white();
    const std::uint64_t width = develop.imageWidth(), height = develop.imageHeight();
    const SensorFrame frame(develop, sensor);
    const bool fourChannels = frame.fourChannels;
    const simd_ushort4 cblack = develop.cblack();

    constexpr std::uint64_t kRowsPerPiece = 256;
    std::atomic<std::uint32_t> largest{0};
    // Rounded up so a short last piece is still scanned: 600 rows make 3 pieces, the last holding
    // rows 512 to 599.
    forEachPiece((height + kRowsPerPiece - 1) / kRowsPerPiece, threads, [&](std::size_t piece, unsigned) {
        std::uint32_t pieceLargest = 0;
        const std::uint64_t first = piece * kRowsPerPiece, last = std::min(height, first + kRowsPerPiece);
        for (std::uint64_t y = first; y < last; ++y) {
            const std::uint16_t* row = frame.row(y);
            if (fourChannels) {
                for (std::uint64_t x = 0; x < width; ++x)
                    for (unsigned c = 0; c < 3; ++c)
                        pieceLargest = std::max<std::uint32_t>(pieceLargest, row[x * 4 + c] > cblack[c] ? row[x * 4 + c] - cblack[c] : 0);
                continue;
            }
            const std::uint64_t patternRow = y % pattern.rows(), columns = pattern.columns();
            std::uint64_t column = 0;
            for (std::uint64_t x = 0; x < width; ++x) {
                const std::uint16_t black = cblack[pattern.cell(patternRow, column)];
                // Samples at or below black count as 0, since a negative difference would turn
                // huge when made unsigned.
                pieceLargest = std::max<std::uint32_t>(pieceLargest, row[x] > black ? row[x] - black : 0);
                if (++column == columns) column = 0;
            }
        }
        std::uint32_t seen = largest.load();
        // A failed exchange reloads `seen`, so the loop ends once this piece's value is stored or
        // another at least as large is there.
        while (pieceLargest > seen && !largest.compare_exchange_weak(seen, pieceLargest)) {
        }
    });
    const std::uint32_t reached = largest.load();
    // For white 16000, a largest sample of 15000 is returned, while 12000 or 16000 gives 16000.
    return reached > 0 && reached < white && reached > 0.75 * white ? reached : white;
}

}  // namespace render
