#include <Render/AutomaticWhiteBalance.h>

#include <Common/RawKinds.h>

#include "CfaPattern.h"

#include <algorithm>
#include <array>
#include <cmath>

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

simd_float4 normalised(const LaneSums& totals, unsigned lanes) {
    std::array<double, 4> inverse{0, 0, 0, 0};
    for (unsigned c = 0; c < lanes; ++c)
        if (totals.sum[c] > 0) inverse[c] = totals.count[c] / totals.sum[c];
    if (!(inverse[1] > 0)) return simd_float4{{1, 1, 1, 1}};
    simd_float4 out{};
    for (unsigned c = 0; c < 4; ++c) out[c] = static_cast<float>((inverse[c] > 0 ? inverse[c] : inverse[1]) / inverse[1]);
    return out;
}

}  // namespace

bool holdsAsShotBalance(simd_float4 multipliers) {
    for (unsigned c = 0; c < 3; ++c)
        if (!std::isfinite(multipliers[c]) || !(multipliers[c] > 0)) return false;
    return true;
}

simd_float4 greyWorldMultipliers(const DVKRawDevelop& develop, const std::uint16_t* sensor) {
    const std::uint64_t width = develop.imageWidth(), height = develop.imageHeight();
    const bool fourChannels = develop.rawDataType() == common::kFourChannelRawData;
    const CfaPattern pattern(develop);
    if (sensor == nullptr || width == 0 || height == 0 || develop.rawWidth() == 0 || (!fourChannels && pattern.monochrome()) ||
        develop.marginLeft() + width > develop.rawWidth() || develop.marginTop() + height > develop.rawHeight())
        return simd_float4{{1, 1, 1, 1}};

    const std::uint64_t samplesPerPixel = fourChannels ? 4 : 1;
    const std::uint64_t stride = develop.rawWidth() * samplesPerPixel;
    const std::uint16_t* origin = sensor + develop.marginTop() * stride + develop.marginLeft() * samplesPerPixel;
    const simd_ushort4 cblack = develop.cblack();
    const double clipped = static_cast<double>(develop.white()) - kClipMargin;

    LaneSums totals;
    for (std::uint64_t top = 0; top < height; top += kBlock) {
        for (std::uint64_t left = 0; left < width; left += kBlock) {
            LaneSums block;
            bool usable = true;
            for (std::uint64_t y = top; usable && y < std::min(top + kBlock, height); ++y) {
                const std::uint16_t* row = origin + y * stride;
                for (std::uint64_t x = left; usable && x < std::min(left + kBlock, width); ++x) {
                    const unsigned first = fourChannels ? 0 : pattern.colour(y, x);
                    const unsigned last = fourChannels ? 2 : first;
                    for (unsigned c = first; c <= last; ++c) {
                        const double value = static_cast<double>(row[x * samplesPerPixel + (fourChannels ? c : 0)]) - cblack[c];
                        if (value > clipped) {
                            usable = false;
                            break;
                        }
                        block.sum[c] += std::max(value, 0.0);
                        block.count[c] += 1;
                    }
                }
            }
            if (!usable) continue;
            for (unsigned c = 0; c < 4; ++c) {
                totals.sum[c] += block.sum[c];
                totals.count[c] += block.count[c];
            }
        }
    }
    return normalised(totals, fourChannels ? 3 : 4);
}

}  // namespace render
