#include "ResidualInterpolation.h"

#include <algorithm>

namespace render {
namespace {

// Keeps the fit's slope bounded where the guide is flat over a window
// (the values are in a perceptual scale from 0 to about 1).
constexpr float kFlatGuide = 1e-5f;

}  // namespace

void residualInterpolation(const DemosaicPlane& samples, const std::uint8_t* colours, unsigned colour,
                           const DemosaicPlane& guide, std::uint32_t inset, DemosaicPlane& result,
                           ResidualScratch& scratch) {
    const std::uint32_t w = samples.width, h = samples.height;
    result.reset(w, h);
    const std::uint32_t reach = inset + kResidualReach;
    if (2 * reach >= w || 2 * reach >= h) return;
    const std::size_t count = samples.values.size();
    const float* g = guide.values.data();
    const float* s = samples.values.data();

    // Where the colour was sampled: its row and column parities.
    std::uint32_t rowParity = 0, columnParity = 0;
    while (colours[static_cast<std::size_t>(rowParity) * w + columnParity] != colour) {
        if (++columnParity == 2) {
            columnParity = 0;
            ++rowParity;
        }
    }
    auto& [guideAt, sampleAt, guideSquared, guideTimesSample] = scratch.atSamples;
    for (DemosaicPlane& plane : scratch.atSamples) plane.reset(w, h);
    for (std::uint32_t y = rowParity; y < h; y += 2)
        for (std::size_t i = static_cast<std::size_t>(y) * w + columnParity; i < static_cast<std::size_t>(y + 1) * w; i += 2) {
            guideAt.values[i] = g[i];
            sampleAt.values[i] = s[i];
            guideSquared.values[i] = g[i] * g[i];
            guideTimesSample.values[i] = g[i] * s[i];
        }
    const std::uint32_t r = kResidualWindowRadius;
    const SummedRows sampledRows = rowParity == 0 ? SummedRows::even : SummedRows::odd;
    for (std::size_t k = 0; k < 4; ++k)
        boxSum(scratch.atSamples[k], r, inset, scratch.sums[k], scratch.columns, sampledRows);

    // Each window's fit, sample = slope * guide + offset, over its samples:
    // as many rows of them as the window has rows of the centre's parity or
    // of the other one, times as many columns.
    scratch.slope.reset(w, h);
    scratch.offset.reset(w, h);
    const auto& [sumGuide, sumSample, sumSquared, sumProduct] = scratch.sums;
    const float sameParity = static_cast<float>(2 * (r / 2) + 1), otherParity = static_cast<float>(2 * r + 1) - sameParity;
    for (std::uint32_t y = inset + r; y < h - inset - r; ++y) {
        const float rows = y % 2 == rowParity ? sameParity : otherParity;
        for (std::uint32_t x = inset + r; x < w - inset - r; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const float reciprocal = 1.0f / (rows * (x % 2 == columnParity ? sameParity : otherParity));
            const float meanGuide = sumGuide.values[i] * reciprocal, meanSample = sumSample.values[i] * reciprocal;
            const float variance = sumSquared.values[i] * reciprocal - meanGuide * meanGuide;
            const float covariance = sumProduct.values[i] * reciprocal - meanGuide * meanSample;
            // Rounding can take the variance of a flat window just below 0.
            const float a = covariance / (std::max(variance, 0.0f) + kFlatGuide);
            scratch.slope.values[i] = a;
            scratch.offset.values[i] = meanSample - a * meanGuide;
        }
    }

    // Every window covering a pixel fits it; their mean is the estimate.
    DemosaicPlane& slopes = scratch.sums[0];
    DemosaicPlane& offsets = scratch.sums[1];
    boxSum(scratch.slope, r, inset + r, slopes, scratch.columns);
    boxSum(scratch.offset, r, inset + r, offsets, scratch.columns);
    const float windows = 1.0f / static_cast<float>((2 * r + 1) * (2 * r + 1));
    DemosaicPlane& residual = scratch.atSamples[0];
    residual.reset(w, h);
    float* estimate = result.values.data();
    for (std::size_t i = 0; i < count; ++i) {
        estimate[i] = (slopes.values[i] * g[i] + offsets.values[i]) * windows;
        if (colours[i] == colour) residual.values[i] = s[i] - estimate[i];
    }

    // The residual at the other pixels from the nearest samples: the two in
    // the row or the column, or the four diagonal ones. Outside the valid
    // part the estimate means nothing: left 0.
    const float* res = residual.values.data();
    for (std::uint32_t y = 0; y < h; ++y) {
        float* out = estimate + static_cast<std::size_t>(y) * w;
        if (y < reach || y >= h - reach) {
            std::fill(out, out + w, 0.0f);
            continue;
        }
        std::fill(out, out + reach, 0.0f);
        std::fill(out + (w - reach), out + w, 0.0f);
        for (std::uint32_t x = reach; x < w - reach; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (colours[i] == colour)
                out[x] += res[i];
            else if (colours[i - 1] == colour)
                out[x] += (res[i - 1] + res[i + 1]) * 0.5f;
            else if (colours[i - w] == colour)
                out[x] += (res[i - w] + res[i + w]) * 0.5f;
            else
                out[x] += ((res[i - w - 1] + res[i - w + 1]) + (res[i + w - 1] + res[i + w + 1])) * 0.25f;
        }
    }
}

}  // namespace render
