/*
 * Fills in the missing colours of each mosaic pixel by averaging nearby samples, split between a
 * setup per pattern cell and a pass per area. The constructor lists every cell's neighbours once;
 * demosaic turns them into memory offsets, which depend on the row length of the samples held, and
 * then walks the area in row order. Pixels go through bayerRow on inner rows of a 2 x 2 Bayer
 * pattern, through their cell's kernel where its window fits in the picture, and through edgePixel
 * otherwise. Whichever way is taken, the measured sample is written last, into its own colour.
 */
#include "WeightedAverageDemosaic.h"

#include <Common/RawKinds.h>

#include <algorithm>
#include <cstddef>

namespace render {
namespace {

// Colour 3 counts as green, so a pattern that numbers its greens 1 and 3 is treated like one that
// uses 1 for both.
unsigned asThreeColours(unsigned colour) { return colour == 3 ? 1 : colour; }

}  // namespace

// The repeat is checked on the raw cell numbers, before 3 is merged into 1, so a larger pattern
// passes only as an exact copy of its top left 2 x 2 block.
bool isTwoByTwoBayer(const CfaPattern& pattern) {
    if (pattern.rows() % 2 != 0 || pattern.columns() % 2 != 0) return false;
    for (std::uint64_t r = 0; r < pattern.rows(); ++r)
        for (std::uint64_t c = 0; c < pattern.columns(); ++c)
            if (pattern.cell(r, c) != pattern.cell(r % 2, c % 2)) return false;
    const unsigned a = asThreeColours(pattern.cell(0, 0)), b = asThreeColours(pattern.cell(0, 1));
    const unsigned c = asThreeColours(pattern.cell(1, 0)), d = asThreeColours(pattern.cell(1, 1));
    // A sum of 2 means either one red and one blue (0 + 2) or two greens (1 + 1); the test against
    // 1 rules out the greens. Cells 0 1 / 1 2 pass by the second half: b and c are 1, a + d is 2
    // and a is 0.
    return (a == 1 && d == 1 && b + c == 2 && b != 1) || (b == 1 && c == 1 && a + d == 2 && a != 1);
}

WeightedAverageDemosaic::WeightedAverageDemosaic(const CfaPattern& pattern) : pattern_(pattern) {
    // Cell (r, c) lands at index r * columns + c, which demosaic relies on to find its kernels.
    for (std::uint32_t r = 0; r < pattern_.rows(); ++r)
        for (std::uint32_t c = 0; c < pattern_.columns(); ++c) neighbourhoods_.push_back(neighbourhoodOf(r, c));
    bayer_ = isTwoByTwoBayer(pattern_);
    // Any pattern but X-Trans has been called bilinear all along.
    name_ = pattern_.rows() == 6 && pattern_.columns() == 6 ? "x-trans average" : "bilinear";
}

WeightedAverageDemosaic::Neighbourhood WeightedAverageDemosaic::neighbourhoodOf(std::uint32_t row, std::uint32_t column) const {
    const auto rows = static_cast<std::int64_t>(pattern_.rows()), columns = static_cast<std::int64_t>(pattern_.columns());
    const unsigned own = asThreeColours(pattern_.cell(row, column));
    for (int radius = 1; radius <= 2; ++radius) {
        Neighbourhood n;
        n.own = own;
        unsigned weights[3] = {0, 0, 0};
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                // The remainder of a negative number is negative or zero in C++, hence the second
                // one: row 0 with dy = -1 on a 2-row pattern gives (-1 + 2) % 2 = 1.
                const auto r = static_cast<std::uint64_t>(((static_cast<std::int64_t>(row) + dy) % rows + rows) % rows);
                const auto c = static_cast<std::uint64_t>(((static_cast<std::int64_t>(column) + dx) % columns + columns) % columns);
                const unsigned colour = asThreeColours(pattern_.cell(r, c));
                // In the 3 x 3 neighbourhood the four samples sharing an edge
                // with the pixel count twice, the diagonal ones once.
                const unsigned weight = radius == 1 && (dy == 0 || dx == 0) ? 2 : 1;
                n.byColour[colour].push_back({dy, dx, static_cast<float>(weight)});
                weights[colour] += weight;
            }
        }
        // A window that lacks a colour is dropped and the next radius starts from empty lists.
        if (n.byColour[0].empty() || n.byColour[1].empty() || n.byColour[2].empty()) continue;
        n.radius = static_cast<std::uint32_t>(radius);
        // For a red Bayer pixel, the four greens weigh 2 each, giving 1/8, and the four diagonal
        // blues weigh 1 each, giving 1/4.
        for (unsigned c = 0; c < 3; ++c) n.reciprocal[c] = 1.0f / static_cast<float>(weights[c]);
        n.byColour[own].clear();
        return n;
    }
    // Radius 0 makes demosaic send every pixel of this cell to edgePixel.
    return Neighbourhood{};
}

// `out` is packed, three floats a pixel with no gap between rows. `mosaic` must hold the samples
// up to two pixels around `area`, as far as the picture reaches.
void WeightedAverageDemosaic::demosaic(const MosaicArea& mosaic, const Area& area, float* out) const {
    const Area& expanded = mosaic.held;
    const std::size_t stride = expanded.width;
    const float* values = mosaic.values;
    const std::uint8_t* colours = mosaic.colours;
    const std::uint32_t pictureWidth = mosaic.pictureWidth, pictureHeight = mosaic.pictureHeight;
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return mosaic.index(x, y); };

    // Each cell's neighbours as offsets within this area's sample rows, per
    // colour. Where all of a colour's neighbours weigh the same, the weighted
    // average is the plain one (the weights are powers of two: the same
    // floats), which needs no multiplications.
    struct CellKernel {
        std::uint32_t radius = 0;
        unsigned own = 0;
        std::uint32_t count[3] = {0, 0, 0};
        bool uniform[3] = {true, true, true};
        // 24 is enough: a 5 x 5 window has 25 samples, and the centre is of the pixel's own
        // colour, whose list is empty.
        std::ptrdiff_t offset[3][24] = {};
        float weight[3][24] = {};
        float reciprocal[3] = {0, 0, 0};
    };
    std::vector<CellKernel> kernels(neighbourhoods_.size());
    for (std::size_t i = 0; i < neighbourhoods_.size(); ++i) {
        const Neighbourhood& n = neighbourhoods_[i];
        CellKernel& k = kernels[i];
        k.radius = n.radius;
        k.own = n.own;
        for (unsigned c = 0; c < 3; ++c) {
            k.count[c] = static_cast<std::uint32_t>(n.byColour[c].size());
            for (std::uint32_t j = 0; j < k.count[c]; ++j) {
                const Neighbour& m = n.byColour[c][j];
                k.offset[c][j] = static_cast<std::ptrdiff_t>(m.dy) * static_cast<std::ptrdiff_t>(stride) + m.dx;
                k.weight[c][j] = m.weight;
                k.uniform[c] = k.uniform[c] && m.weight == n.byColour[c][0].weight;
            }
            // Leaving out equal weights changes the divisor too: four greens of weight 2 are
            // divided by 4 here, not by 8.
            k.reciprocal[c] = k.uniform[c] && k.count[c] > 0 ? 1.0f / static_cast<float>(k.count[c]) : n.reciprocal[c];
        }
    }

    const std::uint64_t columns = pattern_.columns();
    for (std::uint32_t y = area.top; y < area.top + area.height; ++y) {
        // bayerRow reads the rows above and below without checking, so the picture's first and
        // last rows take the general path.
        if (bayer_ && y >= 1 && y + 1 < pictureHeight) {
            out = bayerRow(mosaic, area, y, out);
            continue;
        }
        // The phase comes from picture coordinates, so a pixel gets the same kernel whichever area
        // it is computed in.
        const CellKernel* rowKernels = kernels.data() + (y % pattern_.rows()) * columns;
        std::uint64_t column = area.left % columns;
        for (std::uint32_t x = area.left; x < area.left + area.width; ++x, out += 3) {
            const std::size_t here = at(x, y);
            const CellKernel& k = rowKernels[column];
            const std::uint32_t r = k.radius;
            if (r != 0 && x >= r && y >= r && x + r < pictureWidth && y + r < pictureHeight) {
                const float* centre = values + here;
                for (unsigned c = 0; c < 3; ++c) {
                    if (c == k.own) continue;
                    float sum = 0;
                    if (k.uniform[c]) {
                        for (std::uint32_t j = 0; j < k.count[c]; ++j) sum += centre[k.offset[c][j]];
                    } else {
                        for (std::uint32_t j = 0; j < k.count[c]; ++j) sum += k.weight[c][j] * centre[k.offset[c][j]];
                    }
                    out[c] = sum * k.reciprocal[c];
                }
            } else {
                edgePixel(mosaic, x, y, out);
            }
            // This must follow edgePixel, which also writes an average into the pixel's own
            // colour.
            out[colours[here]] = values[here];
            if (++column == columns) column = 0;
        }
    }
}

// A row of a 2 x 2 Bayer mosaic away from the top and bottom edges: the
// weighted average above written out (same sums in the same order), since
// nearly every camera has this pattern.
float* WeightedAverageDemosaic::bayerRow(const MosaicArea& mosaic, const Area& area, std::uint32_t y, float* out) const {
    const Area& expanded = mosaic.held;
    const std::uint32_t pictureWidth = mosaic.pictureWidth;
    const std::ptrdiff_t stride = expanded.width;
    // Both pointers start at the first held column of row y, so x - expanded.left indexes them and
    // a step of one stride reaches the next row.
    const float* values = mosaic.values + static_cast<std::size_t>(y - expanded.top) * expanded.width;
    const std::uint8_t* colours = mosaic.colours + static_cast<std::size_t>(y - expanded.top) * expanded.width;
    for (std::uint32_t x = area.left; x < area.left + area.width; ++x, out += 3) {
        const std::ptrdiff_t i = x - expanded.left;
        const unsigned own = colours[i];
        if (x == 0 || x + 1 == pictureWidth) {
            edgePixel(mosaic, x, y, out);
        } else if (own == 1) {
            // Green: its row neighbours give one colour, its column neighbours the other.
            out[colours[i - 1]] = (values[i - 1] + values[i + 1]) * 0.5f;
            out[colours[i - stride]] = (values[i - stride] + values[i + stride]) * 0.5f;
        } else {
            // Up, left, right, down is the order in which neighbourhoodOf lists them; another
            // order could round differently from the general path.
            out[1] = (((values[i - stride] + values[i - 1]) + values[i + 1]) + values[i + stride]) * 0.25f;
            // 2 - own swaps red and blue: 0 gives 2, and 2 gives 0.
            out[2 - own] = (((values[i - stride - 1] + values[i - stride + 1]) + values[i + stride - 1]) +
                            values[i + stride + 1]) *
                           0.25f;
        }
        out[own] = values[i];
    }
    return out;
}

// The neighbourhood cut to the picture, for pixels near its edges.
void WeightedAverageDemosaic::edgePixel(const MosaicArea& mosaic, std::uint32_t x, std::uint32_t y, float* out) const {
    const std::uint32_t pictureWidth = mosaic.pictureWidth, pictureHeight = mosaic.pictureHeight;
    const auto at = [&](std::uint32_t px, std::uint32_t py) { return mosaic.index(px, py); };
    for (std::uint32_t radius = 1; radius <= 2; ++radius) {
        float sums[3] = {0, 0, 0};
        unsigned counts[3] = {0, 0, 0};
        // The coordinates are unsigned, so the comparison comes before the subtraction, which
        // would otherwise wrap around at the top and left edges.
        const std::uint32_t top = y >= radius ? y - radius : 0, bottom = std::min(y + radius, pictureHeight - 1);
        const std::uint32_t left = x >= radius ? x - radius : 0, right = std::min(x + radius, pictureWidth - 1);
        for (std::uint32_t ny = top; ny <= bottom; ++ny) {
            for (std::uint32_t nx = left; nx <= right; ++nx) {
                const std::size_t i = at(nx, ny);
                sums[mosaic.colours[i]] += mosaic.values[i];
                ++counts[mosaic.colours[i]];
            }
        }
        // At the corner of cells 0 1 / 1 2 the cut 3 x 3 window still holds one red, two greens
        // and one blue, so radius 1 is enough. The 5 x 5 window is accepted even if a colour is
        // missing, which then becomes 0.
        if ((counts[0] == 0 || counts[1] == 0 || counts[2] == 0) && radius < 2) continue;
        for (unsigned c = 0; c < 3; ++c) out[c] = counts[c] ? sums[c] / static_cast<float>(counts[c]) : 0.0f;
        return;
    }
}

}  // namespace render
