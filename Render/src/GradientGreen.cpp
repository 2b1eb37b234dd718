#include "GradientGreen.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace render {
namespace {

// Weights of the colour differences along a direction, from the pixel
// outward: near ones count most (a fifth, farther, would weigh 0).
constexpr std::array<float, 4> kAlong{0.56f, 0.35f, 0.08f, 0.01f};
// How many pixels along a direction its side's changes are summed over.
constexpr std::uint32_t kSide = 5;
// Keeps a weight finite where a side is perfectly flat.
constexpr float kFlat = 1e-10f;

// The first x of [begin, ...) where row y holds green (wantGreen) or the other colour.
std::uint32_t firstOf(bool wantGreen, std::uint32_t y, unsigned greenParity, std::uint32_t begin) {
    const bool green = (begin + y) % 2 == greenParity;
    return green == wantGreen ? begin : begin + 1;
}

// The kernels below take each row through its own restrict parameter (what
// the compiler needs to do many x at once); `stride` steps a row down.

// Green minus the other colour along the row and the column of each pixel,
// as if every pixel were green.
void differencesOfRow(const float* __restrict m, std::ptrdiff_t stride, float* __restrict row,
                      float* __restrict column, std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t x = begin; x < end; ++x) {
        const float c = m[x];
        const float across = (m[x - 1] + m[x + 1]) * 0.5f + (2 * c - m[x - 2] - m[x + 2]) * 0.25f;
        const float down = (m[x - stride] + m[x + stride]) * 0.5f + (2 * c - m[x - 2 * stride] - m[x + 2 * stride]) * 0.25f;
        row[x] = c - across;
        column[x] = c - down;
    }
}

// Each side's weight from the changes summed over its 5 x 5 window; the
// difference along it from the differences on that side; green is the
// sample plus their weighted mean.
void blendRow(const float* __restrict columnChange, const float* __restrict alongColumn,
              const float* __restrict rowChange, const float* __restrict alongRow, const float* __restrict m,
              std::ptrdiff_t stride, float* __restrict out, std::uint32_t begin, std::uint32_t end) {
    const auto weight = [](float change) { return 1.0f / (change * change + kFlat); };
    for (std::uint32_t x = begin; x < end; ++x) {
        float north = 0, south = 0, west = 0, east = 0;
        for (std::uint32_t k = 0; k < kSide; ++k) {
            const std::ptrdiff_t vertical = static_cast<std::ptrdiff_t>(k) * stride;
            north += columnChange[x - vertical];
            south += columnChange[x + vertical];
            west += rowChange[x - k];
            east += rowChange[x + k];
        }
        float toNorth = 0, toSouth = 0, toWest = 0, toEast = 0;
        for (std::uint32_t k = 0; k < kAlong.size(); ++k) {
            const std::ptrdiff_t vertical = static_cast<std::ptrdiff_t>(k) * stride;
            toNorth += kAlong[k] * alongColumn[x - vertical];
            toSouth += kAlong[k] * alongColumn[x + vertical];
            toWest += kAlong[k] * alongRow[x - k];
            toEast += kAlong[k] * alongRow[x + k];
        }
        const float wn = weight(north), ws = weight(south), ww = weight(west), we = weight(east);
        out[x] = m[x] + (wn * toNorth + ws * toSouth + ww * toWest + we * toEast) / (wn + ws + ww + we);
    }
}

}  // namespace

void gradientGreen(const DemosaicPlane& samples, unsigned greenParity, DemosaicPlane& green,
                   GradientGreenScratch& scratch) {
    const std::uint32_t w = samples.width, h = samples.height;
    green.reset(w, h);
    if (w <= 2 * kGradientGreenReach || h <= 2 * kGradientGreenReach) return;

    // Green minus the other colour of each pixel's row (horizontal) and
    // column (vertical), the missing one of the two estimated from its
    // neighbours with the Laplacian correction of the present one.
    DemosaicPlane& alongRow = scratch.alongRow;
    DemosaicPlane& alongColumn = scratch.alongColumn;
    alongRow.resize(w, h);
    alongColumn.resize(w, h);
    for (std::uint32_t y = 2; y < h - 2; ++y) {
        float* row = alongRow.row(y);
        float* column = alongColumn.row(y);
        differencesOfRow(samples.row(y), samples.width, row, column, 2, w - 2);
        // At red and blue the difference is still green minus the colour.
        for (std::uint32_t x = firstOf(false, y, greenParity, 2); x < w - 2; x += 2) {
            row[x] = -row[x];
            column[x] = -column[x];
        }
    }

    // How much each difference changes across a pixel, summed over 5 pixels
    // across the direction (the 5 x 5 windows on each side then add 5 of these
    // along it).
    DemosaicPlane& rowChange = scratch.rowChange;
    DemosaicPlane& columnChange = scratch.columnChange;
    rowChange.resize(w, h);
    columnChange.resize(w, h);
    scratch.line.resize(w);
    float* __restrict line = scratch.line.data();
    for (std::uint32_t y = 3; y < h - 3; ++y) {
        float* __restrict sumRow = rowChange.row(y);
        const float* __restrict in0 = alongRow.row(y - 2);
        const float* __restrict in1 = alongRow.row(y - 1);
        const float* __restrict in2 = alongRow.row(y);
        const float* __restrict in3 = alongRow.row(y + 1);
        const float* __restrict in4 = alongRow.row(y + 2);
        for (std::uint32_t x = 3; x < w - 3; ++x)
            sumRow[x] = std::fabs(in0[x - 1] - in0[x + 1]) + std::fabs(in1[x - 1] - in1[x + 1]) +
                        std::fabs(in2[x - 1] - in2[x + 1]) + std::fabs(in3[x - 1] - in3[x + 1]) +
                        std::fabs(in4[x - 1] - in4[x + 1]);
        const float* __restrict above = alongColumn.row(y - 1);
        const float* __restrict below = alongColumn.row(y + 1);
        for (std::uint32_t x = 1; x < w - 1; ++x) line[x] = std::fabs(above[x] - below[x]);
        addAlongRow(line, -2, 5, 3, w - 3, columnChange.row(y));
    }

    // Each side's weight from the changes summed over its 5 x 5 window; the
    // difference along it from the differences on that side.
    for (std::uint32_t y = kGradientGreenReach; y < h - kGradientGreenReach; ++y) {
        blendRow(columnChange.row(y), alongColumn.row(y), rowChange.row(y), alongRow.row(y), samples.row(y), w,
                 green.row(y), kGradientGreenReach, w - kGradientGreenReach);
        const float* m = samples.row(y);
        float* out = green.row(y);
        for (std::uint32_t x = firstOf(true, y, greenParity, kGradientGreenReach); x < w - kGradientGreenReach; x += 2)
            out[x] = m[x];
    }
}

}  // namespace render
