#include "ResidualInterpolation.h"

#include <algorithm>

namespace render {
namespace {

// Keeps the fit's slope bounded where the guide is flat over a window
// (the values are in a perceptual scale from 0 to about 1).
constexpr float kFlatGuide = 1e-5f;

constexpr std::uint32_t kRadius = kResidualWindowRadius;
// A window centred on a sampled row (column) holds this many sampled rows
// (columns), centred on another one, one more.
static_assert(kRadius % 2 == 1, "the counts of sampled rows below assume an odd radius");
constexpr std::uint32_t kHalf = kRadius / 2;
constexpr std::uint32_t kSameParity = 2 * kHalf + 1;
constexpr std::uint32_t kOtherParity = kSameParity + 1;

// The first x >= begin with x % 2 == parity.
std::uint32_t firstWithParity(std::uint32_t begin, unsigned parity) { return begin % 2 == parity ? begin : begin + 1; }

// Adds to `out` the residual of each pixel from the rows above, at and below
// it. Of the four terms only the one of the pixel's place in the pattern is
// not 0.
void addResidual(const float* __restrict above, const float* __restrict here, const float* __restrict below,
                 float* __restrict out, std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t x = begin; x < end; ++x)
        out[x] += here[x] + (here[x - 1] + here[x + 1]) * 0.5f + (above[x] + below[x]) * 0.5f +
                  ((above[x - 1] + above[x + 1]) + (below[x - 1] + below[x + 1])) * 0.25f;
}

}  // namespace

void residualInterpolation(const DemosaicPlane& samples, unsigned rowParity, unsigned columnParity,
                           const DemosaicPlane& guide, std::uint32_t inset, DemosaicPlane& result,
                           ResidualScratch& scratch) {
    const std::uint32_t w = samples.width, h = samples.height;
    result.resize(w, h);
    const std::uint32_t reach = inset + kResidualReach;
    if (2 * reach >= w || 2 * reach >= h) {
        result.reset(w, h);
        return;
    }

    // The colour's samples on their own grid, sub-grid (i, j) being pixel
    // (columnParity + 2 i, rowParity + 2 j): the windows' sums then add only
    // what is there.
    const std::uint32_t gridWidth = (w - columnParity + 1) / 2, gridHeight = (h - rowParity + 1) / 2;
    for (DemosaicPlane& plane : scratch.atSamples) plane.resize(gridWidth, gridHeight);
    for (std::uint32_t j = 0; j < gridHeight; ++j) {
        const float* __restrict g = guide.row(rowParity + 2 * j) + columnParity;
        const float* __restrict s = samples.row(rowParity + 2 * j) + columnParity;
        float* __restrict guideAt = scratch.atSamples[0].row(j);
        float* __restrict sampleAt = scratch.atSamples[1].row(j);
        float* __restrict squared = scratch.atSamples[2].row(j);
        float* __restrict product = scratch.atSamples[3].row(j);
        for (std::uint32_t i = 0; i < gridWidth; ++i) {
            const float gv = g[2 * i], sv = s[2 * i];
            guideAt[i] = gv;
            sampleAt[i] = sv;
            squared[i] = gv * gv;
            product[i] = gv * sv;
        }
    }

    // Each window's fit, sample = slope * guide + offset, over its samples:
    // sums along the sub-grid's columns, then along its rows, each in the
    // order of the picture's rows and columns.
    scratch.lines.resize(static_cast<std::size_t>(gridWidth) * 12 + 3 * static_cast<std::size_t>(w));
    float* columnSums[4];
    float* sameSums[4];
    float* otherSums[4];
    for (std::size_t k = 0; k < 4; ++k) {
        columnSums[k] = scratch.lines.data() + k * gridWidth;
        sameSums[k] = scratch.lines.data() + (4 + k) * gridWidth;
        otherSums[k] = scratch.lines.data() + (8 + k) * gridWidth;
    }
    const std::uint32_t fitBegin = inset + kRadius, fitEnd = w - inset - kRadius;
    const std::uint32_t gridBegin = (fitBegin - columnParity) / 2, gridEnd = (fitEnd - 1 - columnParity) / 2 + 1;
    // Near the right edge only windows centred on a sampled column fit inside.
    const std::uint32_t columnsEnd = std::min(gridEnd + kHalf + 1, gridWidth);
    const std::uint32_t otherEnd = std::min(gridEnd, gridWidth - kHalf - 1);
    scratch.slope.resize(w, h);
    scratch.offset.resize(w, h);
    for (std::uint32_t y = inset + kRadius; y < h - inset - kRadius; ++y) {
        const bool sampledRow = y % 2 == rowParity;
        const std::uint32_t rows = sampledRow ? kSameParity : kOtherParity;
        const std::uint32_t firstRow = (y - rowParity) / 2 - kHalf;
        for (std::size_t k = 0; k < 4; ++k) {
            const float* sources[kOtherParity];
            for (std::uint32_t r = 0; r < rows; ++r) sources[r] = scratch.atSamples[k].row(firstRow + r);
            addRows(sources, rows, gridBegin - kHalf, columnsEnd, columnSums[k]);
            addAlongRow(columnSums[k], -static_cast<std::int32_t>(kHalf), kSameParity, gridBegin, gridEnd, sameSums[k]);
            const float* __restrict next = columnSums[k] + kHalf + 1;
            float* __restrict other = otherSums[k];
            const float* __restrict same = sameSums[k];
            for (std::uint32_t i = gridBegin; i < otherEnd; ++i) other[i] = same[i] + next[i];
        }
        float* __restrict slope = scratch.slope.row(y);
        float* __restrict offset = scratch.offset.row(y);
        for (const bool sampledColumn : {true, false}) {
            const float reciprocal =
                1.0f / static_cast<float>(rows * (sampledColumn ? kSameParity : kOtherParity));
            float* const* sums = sampledColumn ? sameSums : otherSums;
            const float* __restrict sumGuide = sums[0];
            const float* __restrict sumSample = sums[1];
            const float* __restrict sumSquared = sums[2];
            const float* __restrict sumProduct = sums[3];
            for (std::uint32_t x = firstWithParity(fitBegin, sampledColumn ? columnParity : 1 - columnParity);
                 x < fitEnd; x += 2) {
                const std::uint32_t i = (x - columnParity) / 2;
                const float meanGuide = sumGuide[i] * reciprocal, meanSample = sumSample[i] * reciprocal;
                const float variance = sumSquared[i] * reciprocal - meanGuide * meanGuide;
                const float covariance = sumProduct[i] * reciprocal - meanGuide * meanSample;
                // Rounding can take the variance of a flat window just below 0.
                const float a = covariance / (std::max(variance, 0.0f) + kFlatGuide);
                slope[x] = a;
                offset[x] = meanSample - a * meanGuide;
            }
        }
    }

    // Every window covering a pixel fits it; their mean is the estimate.
    const float windows = 1.0f / static_cast<float>((2 * kRadius + 1) * (2 * kRadius + 1));
    const std::uint32_t begin = inset + 2 * kRadius, end = w - inset - 2 * kRadius;
    float* slopeColumns = scratch.lines.data() + static_cast<std::size_t>(gridWidth) * 12;
    float* offsetColumns = slopeColumns + w;
    float* windowSum = offsetColumns + w;
    for (std::uint32_t y = begin; y < h - inset - 2 * kRadius; ++y) {
        const float* slopes[2 * kRadius + 1];
        const float* offsets[2 * kRadius + 1];
        for (std::uint32_t k = 0; k <= 2 * kRadius; ++k) {
            slopes[k] = scratch.slope.row(y - kRadius + k);
            offsets[k] = scratch.offset.row(y - kRadius + k);
        }
        addRows(slopes, 2 * kRadius + 1, fitBegin, fitEnd, slopeColumns);
        addRows(offsets, 2 * kRadius + 1, fitBegin, fitEnd, offsetColumns);
        addAlongRow(slopeColumns, -static_cast<std::int32_t>(kRadius), 2 * kRadius + 1, begin, end, windowSum);
        const float* __restrict g = guide.row(y);
        float* __restrict estimate = result.row(y);
        for (std::uint32_t x = begin; x < end; ++x) estimate[x] = windowSum[x] * g[x];
        addAlongRow(offsetColumns, -static_cast<std::int32_t>(kRadius), 2 * kRadius + 1, begin, end, windowSum);
        for (std::uint32_t x = begin; x < end; ++x) estimate[x] = (estimate[x] + windowSum[x]) * windows;
    }

    // What the fit misses at the samples, 0 elsewhere.
    scratch.residual.resize(w, h);
    for (std::uint32_t y = begin; y < h - inset - 2 * kRadius; ++y) {
        float* __restrict residual = scratch.residual.row(y);
        std::fill(residual + begin, residual + end, 0.0f);
        if (y % 2 != rowParity) continue;
        const float* __restrict s = samples.row(y);
        const float* __restrict estimate = result.row(y);
        for (std::uint32_t x = firstWithParity(begin, columnParity); x < end; x += 2) residual[x] = s[x] - estimate[x];
    }

    // The residual at the other pixels from the nearest samples: the two in
    // the row or the column, or the four diagonal ones. Of the four terms
    // only the one of the pixel's place in the pattern is not 0.
    for (std::uint32_t y = reach; y < h - reach; ++y)
        addResidual(scratch.residual.row(y - 1), scratch.residual.row(y), scratch.residual.row(y + 1), result.row(y),
                    reach, w - reach);
}

}  // namespace render
