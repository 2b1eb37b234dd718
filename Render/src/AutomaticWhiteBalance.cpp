/*
 * Estimates white balance from the picture itself, on the assumption that the scene averages to
 * grey. The visible area is cut into small blocks; a block with a sample near clipping is dropped
 * whole, and the rest add their black-subtracted samples to sums per colour lane. Block rows run
 * in parallel, each into its own slot, and the slots are then added in order and turned into
 * multipliers relative to green. A separate check tells whether a given set of multipliers is
 * usable.
 */
#include <Render/AutomaticWhiteBalance.h>

#include <Common/RawKinds.h>

#include "CfaPattern.h"
#include "ParallelWork.h"
#include "SensorFrame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace render {
namespace {

constexpr std::uint64_t kBlock = 8;
// A sample this close to the white level counts as clipped.
constexpr double kClipMargin = 25;

// Sums and counts per colour lane over the unclipped blocks.
struct LaneSums {
    std::array<double, 4> sum{};
    std::array<double, 4> count{};
};

// Each multiplier is the inverse of its lane's mean, scaled so that lane 1 gets 1: means of 500,
// 1000 and 800 give 2, 1 and 1.25. A lane with no light, or at or beyond `lanes`, takes green's
// value and so ends at 1.
simd_float4 normalised(const LaneSums& totals, unsigned lanes) {
    std::array<double, 4> inverse{0, 0, 0, 0};
    for (unsigned c = 0; c < lanes; ++c)
        if (totals.sum[c] > 0) inverse[c] = totals.count[c] / totals.sum[c];
    // Without green there is nothing to scale by; neutral multipliers avoid a division by zero.
    if (!(inverse[1] > 0)) return simd_float4{{1, 1, 1, 1}};
    simd_float4 out{};
    for (unsigned c = 0; c < 4; ++c) out[c] = static_cast<float>((inverse[c] > 0 ? inverse[c] : inverse[1]) / inverse[1]);
    return out;
}

}  // namespace

// Lane 3 is not checked, so a zero there still passes; NaN fails.
bool holdsAsShotBalance(simd_float4 multipliers) {
    for (unsigned c = 0; c < 3; ++c)
        if (!std::isfinite(multipliers[c]) || !(multipliers[c] > 0)) return false;
    return true;
}

simd_float4 greyWorldMultipliers(const DVKRawDevelop& develop, const std::uint16_t* sensor, unsigned threads) {
    const std::uint64_t width = develop.imageWidth(), height = develop.imageHeight();
    const bool fourChannels = develop.rawDataType() == common::kFourChannelRawData;
    const CfaPattern pattern(develop);
    if (sensor == nullptr || width == 0 || height == 0 || develop.rawWidth() == 0 || (!fourChannels && pattern.monochrome()) ||
        develop.marginLeft() + width > develop.rawWidth() || develop.marginTop() + height > develop.rawHeight())
        return simd_float4{{1, 1, 1, 1}};

    const SensorFrame frame(develop, sensor);
    const simd_ushort4 cblack = develop.cblack();
    const double clipped = static_cast<double>(develop.white()) - kClipMargin;

    // One row of blocks at a time, on every core; the sums are added in the
    // same order whatever the number of threads.
    const std::uint64_t blockRows = (height + kBlock - 1) / kBlock;
    // One slot per block row lets the threads write without a lock.
    std::vector<LaneSums> rowTotals(blockRows);
    forEachPiece(blockRows, threadsFor(threads), [&](std::size_t blockRow, unsigned) {
        const std::uint64_t top = blockRow * kBlock, bottom = std::min(top + kBlock, height);
        const std::uint64_t columns = pattern.columns();
        for (std::uint64_t left = 0; left < width; left += kBlock) {
            const std::uint64_t right = std::min(left + kBlock, width);
            LaneSums block;
            bool usable = true;
            for (std::uint64_t y = top; usable && y < bottom; ++y) {
                const std::uint16_t* row = frame.row(y);
                const std::uint64_t patternRow = y % pattern.rows();
                std::uint64_t patternColumn = left % columns;
                for (std::uint64_t x = left; usable && x < right; ++x) {
                    // Four-channel data holds its colours side by side in each pixel: lanes 0 to 2
                    // are read and the fourth sample is ignored.
                    const unsigned first = fourChannels ? 0 : pattern.cell(patternRow, patternColumn);
                    const unsigned last = fourChannels ? 2 : first;
                    for (unsigned c = first; c <= last; ++c) {
                        const double value =
                            static_cast<double>(row[x * frame.samplesPerPixel + (fourChannels ? c : 0)]) - cblack[c];
                        if (value > clipped) {
                            usable = false;
                            break;
                        }
                        // Samples below black add nothing but still count, so noise cannot make a
                        // sum negative.
                        block.sum[c] += std::max(value, 0.0);
                        block.count[c] += 1;
                    }
                    if (++patternColumn == columns) patternColumn = 0;
                }
            }
            // Leaving out just the clipped samples would lower the mean of one colour and skew the
            // balance.
            if (!usable) continue;
            for (unsigned c = 0; c < 4; ++c) {
                rowTotals[blockRow].sum[c] += block.sum[c];
                rowTotals[blockRow].count[c] += block.count[c];
            }
        }
    });
    LaneSums totals;
    for (const LaneSums& row : rowTotals)
        for (unsigned c = 0; c < 4; ++c) {
            totals.sum[c] += row.sum[c];
            totals.count[c] += row.count[c];
        }
    return normalised(totals, fourChannels ? 3 : 4);
}

}  // namespace render
