#include "CameraPixels.h"

#include <Common/RawKinds.h>

#include <algorithm>

namespace render {
namespace {

unsigned asThreeColours(unsigned colour) { return colour == 3 ? 1 : colour; }

// Whether the pattern repeats every two rows and columns with red and blue on
// one diagonal and green on the other.
bool isTwoByTwoBayer(const CfaPattern& pattern) {
    if (pattern.rows() % 2 != 0 || pattern.columns() % 2 != 0) return false;
    for (std::uint64_t r = 0; r < pattern.rows(); ++r)
        for (std::uint64_t c = 0; c < pattern.columns(); ++c)
            if (pattern.cell(r, c) != pattern.cell(r % 2, c % 2)) return false;
    const unsigned a = asThreeColours(pattern.cell(0, 0)), b = asThreeColours(pattern.cell(0, 1));
    const unsigned c = asThreeColours(pattern.cell(1, 0)), d = asThreeColours(pattern.cell(1, 1));
    return (a == 1 && d == 1 && b + c == 2 && b != 1) || (b == 1 && c == 1 && a + d == 2 && a != 1);
}

}  // namespace

CameraPixels::CameraPixels(const DVKRawDevelop& develop, const std::uint16_t* sensor, const CfaPattern& pattern,
                           const SensorLevels& levels, std::optional<VignettingField> vignetting)
    : frame_(develop, sensor),
      pattern_(pattern),
      levels_(levels),
      vignetting_(std::move(vignetting)),
      matrix_(develop.colorMatrix()),
      width_(static_cast<std::uint32_t>(develop.imageWidth())),
      height_(static_cast<std::uint32_t>(develop.imageHeight())) {
    fourChannels_ = frame_.fourChannels;
    monochrome_ = !fourChannels_ && pattern.monochrome();
    demosaicName_ = fourChannels_ || monochrome_ ? "none"
                    : develop.filters() == common::kXTransPattern ? "x-trans average"
                                                                   : "bilinear";
    if (!fourChannels_ && !monochrome_) {
        for (std::uint32_t r = 0; r < pattern_.rows(); ++r)
            for (std::uint32_t c = 0; c < pattern_.columns(); ++c) neighbourhoods_.push_back(neighbourhoodOf(r, c));
        bayer_ = isTwoByTwoBayer(pattern_);
    }
}

CameraPixels::Neighbourhood CameraPixels::neighbourhoodOf(std::uint32_t row, std::uint32_t column) const {
    const auto rows = static_cast<std::int64_t>(pattern_.rows()), columns = static_cast<std::int64_t>(pattern_.columns());
    const unsigned own = asThreeColours(pattern_.cell(row, column));
    for (int radius = 1; radius <= 2; ++radius) {
        Neighbourhood n;
        n.own = own;
        unsigned weights[3] = {0, 0, 0};
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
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
        if (n.byColour[0].empty() || n.byColour[1].empty() || n.byColour[2].empty()) continue;
        n.radius = static_cast<std::uint32_t>(radius);
        for (unsigned c = 0; c < 3; ++c) n.reciprocal[c] = 1.0f / static_cast<float>(weights[c]);
        n.byColour[own].clear();
        return n;
    }
    return Neighbourhood{};
}

void CameraPixels::render(const Area& area, std::vector<float>& out, CameraScratch& scratch) const {
    out.resize(static_cast<std::size_t>(area.width) * area.height * 3);
    if (area.width == 0 || area.height == 0) return;
    if (fourChannels_) {
        fourChannelArea(area, out.data());
    } else {
        // Two more pixels on every side (within the picture) for the neighbourhoods.
        Area expanded;
        expanded.left = area.left >= 2 ? area.left - 2 : 0;
        expanded.top = area.top >= 2 ? area.top - 2 : 0;
        expanded.width = std::min(area.left + area.width + 2, width_) - expanded.left;
        expanded.height = std::min(area.top + area.height + 2, height_) - expanded.top;
        levelSamples(expanded, scratch);
        demosaicArea(area, expanded, scratch, out.data());
    }
    toLinearSrgb(area, out.data());
}

void CameraPixels::levelSamples(const Area& expanded, CameraScratch& scratch) const {
    const std::size_t count = static_cast<std::size_t>(expanded.width) * expanded.height;
    scratch.values.resize(count);
    scratch.colours.resize(count);
    const std::uint64_t columns = pattern_.columns();
    // The levels of each column of the pattern, looked up once a row.
    std::vector<float> black(columns), gain(columns);
    std::vector<std::uint8_t> colour(columns);
    for (std::uint32_t y = 0; y < expanded.height; ++y) {
        const std::uint64_t row = expanded.top + y;
        const std::uint64_t patternRow = row % pattern_.rows();
        for (std::uint64_t c = 0; c < columns; ++c) {
            const unsigned cell = pattern_.cell(patternRow, c);
            black[c] = levels_.black[cell];
            gain[c] = levels_.gain[cell];
            colour[c] = static_cast<std::uint8_t>(asThreeColours(cell));
        }
        const std::uint16_t* samples = frame_.row(row) + expanded.left;
        float* values = scratch.values.data() + static_cast<std::size_t>(y) * expanded.width;
        std::uint8_t* colours = scratch.colours.data() + static_cast<std::size_t>(y) * expanded.width;
        const float clip = levels_.clip;
        std::uint64_t patternColumn = expanded.left % columns;
        for (std::uint32_t x = 0; x < expanded.width; ++x) {
            const float v = (static_cast<float>(samples[x]) - black[patternColumn]) * gain[patternColumn];
            values[x] = std::min(std::max(0.0f, v), clip);
            colours[x] = colour[patternColumn];
            if (++patternColumn == columns) patternColumn = 0;
        }
    }
}

void CameraPixels::demosaicArea(const Area& area, const Area& expanded, const CameraScratch& scratch, float* out) const {
    const std::size_t stride = expanded.width;
    const float* values = scratch.values.data();
    const std::uint8_t* colours = scratch.colours.data();
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::size_t>(y - expanded.top) * stride + (x - expanded.left);
    };

    if (monochrome_) {
        for (std::uint32_t y = area.top; y < area.top + area.height; ++y)
            for (std::uint32_t x = area.left; x < area.left + area.width; ++x, out += 3)
                out[0] = out[1] = out[2] = values[at(x, y)];
        return;
    }

    // Each cell's neighbours as offsets within this area's sample rows, per
    // colour. Where all of a colour's neighbours weigh the same, the weighted
    // average is the plain one (the weights are powers of two: the same
    // floats), which needs no multiplications.
    struct CellKernel {
        std::uint32_t radius = 0;
        unsigned own = 0;
        std::uint32_t count[3] = {0, 0, 0};
        bool uniform[3] = {true, true, true};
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
            k.reciprocal[c] = k.uniform[c] && k.count[c] > 0 ? 1.0f / static_cast<float>(k.count[c]) : n.reciprocal[c];
        }
    }

    const std::uint64_t columns = pattern_.columns();
    for (std::uint32_t y = area.top; y < area.top + area.height; ++y) {
        if (bayer_ && y >= 1 && y + 1 < height_) {
            out = bayerRow(area, expanded, scratch, y, out);
            continue;
        }
        const CellKernel* rowKernels = kernels.data() + (y % pattern_.rows()) * columns;
        std::uint64_t column = area.left % columns;
        for (std::uint32_t x = area.left; x < area.left + area.width; ++x, out += 3) {
            const std::size_t here = at(x, y);
            const CellKernel& k = rowKernels[column];
            const std::uint32_t r = k.radius;
            if (r != 0 && x >= r && y >= r && x + r < width_ && y + r < height_) {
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
                edgePixel(x, y, expanded, scratch, out);
            }
            out[colours[here]] = values[here];
            if (++column == columns) column = 0;
        }
    }
}

// A row of a 2 x 2 Bayer mosaic away from the top and bottom edges: the
// weighted average above written out (same sums in the same order), since
// nearly every camera has this pattern.
float* CameraPixels::bayerRow(const Area& area, const Area& expanded, const CameraScratch& scratch, std::uint32_t y,
                              float* out) const {
    const std::ptrdiff_t stride = expanded.width;
    const float* values = scratch.values.data() + static_cast<std::size_t>(y - expanded.top) * expanded.width;
    const std::uint8_t* colours = scratch.colours.data() + static_cast<std::size_t>(y - expanded.top) * expanded.width;
    for (std::uint32_t x = area.left; x < area.left + area.width; ++x, out += 3) {
        const std::ptrdiff_t i = x - expanded.left;
        const unsigned own = colours[i];
        if (x == 0 || x + 1 == width_) {
            edgePixel(x, y, expanded, scratch, out);
        } else if (own == 1) {
            // Green: its row neighbours give one colour, its column neighbours the other.
            out[colours[i - 1]] = (values[i - 1] + values[i + 1]) * 0.5f;
            out[colours[i - stride]] = (values[i - stride] + values[i + stride]) * 0.5f;
        } else {
            out[1] = (((values[i - stride] + values[i - 1]) + values[i + 1]) + values[i + stride]) * 0.25f;
            out[2 - own] = (((values[i - stride - 1] + values[i - stride + 1]) + values[i + stride - 1]) +
                            values[i + stride + 1]) *
                           0.25f;
        }
        out[own] = values[i];
    }
    return out;
}

// The neighbourhood cut to the picture, for pixels near its edges.
void CameraPixels::edgePixel(std::uint32_t x, std::uint32_t y, const Area& expanded, const CameraScratch& scratch,
                             float* out) const {
    const auto at = [&](std::uint32_t px, std::uint32_t py) {
        return static_cast<std::size_t>(py - expanded.top) * expanded.width + (px - expanded.left);
    };
    for (std::uint32_t radius = 1; radius <= 2; ++radius) {
        float sums[3] = {0, 0, 0};
        unsigned counts[3] = {0, 0, 0};
        const std::uint32_t top = y >= radius ? y - radius : 0, bottom = std::min(y + radius, height_ - 1);
        const std::uint32_t left = x >= radius ? x - radius : 0, right = std::min(x + radius, width_ - 1);
        for (std::uint32_t ny = top; ny <= bottom; ++ny) {
            for (std::uint32_t nx = left; nx <= right; ++nx) {
                const std::size_t i = at(nx, ny);
                sums[scratch.colours[i]] += scratch.values[i];
                ++counts[scratch.colours[i]];
            }
        }
        if ((counts[0] == 0 || counts[1] == 0 || counts[2] == 0) && radius < 2) continue;
        for (unsigned c = 0; c < 3; ++c) out[c] = counts[c] ? sums[c] / static_cast<float>(counts[c]) : 0.0f;
        return;
    }
}

void CameraPixels::fourChannelArea(const Area& area, float* out) const {
    for (std::uint32_t y = area.top; y < area.top + area.height; ++y) {
        const std::uint16_t* row = frame_.row(y);
        for (std::uint32_t x = area.left; x < area.left + area.width; ++x, out += 3)
            for (unsigned c = 0; c < 3; ++c) out[c] = levels_.value(row[static_cast<std::size_t>(x) * 4 + c], c);
    }
}

void CameraPixels::toLinearSrgb(const Area& area, float* pixels) const {
    const std::size_t count = static_cast<std::size_t>(area.width) * area.height;
    if (!monochrome_) {
        // Output channel c is the dot product of the matrix's column c with the camera channels.
        const float m[3][3] = {{matrix_[0][0], matrix_[0][1], matrix_[0][2]},
                               {matrix_[1][0], matrix_[1][1], matrix_[1][2]},
                               {matrix_[2][0], matrix_[2][1], matrix_[2][2]}};
        for (std::size_t i = 0; i < count; ++i) {
            float* p = pixels + i * 3;
            const float r = p[0], g = p[1], b = p[2];
            p[0] = m[0][0] * r + m[0][1] * g + m[0][2] * b;
            p[1] = m[1][0] * r + m[1][1] * g + m[1][2] * b;
            p[2] = m[2][0] * r + m[2][1] * g + m[2][2] * b;
        }
    }
    if (!vignetting_) return;
    for (std::uint32_t y = 0; y < area.height; ++y) {
        float* p = pixels + static_cast<std::size_t>(y) * area.width * 3;
        for (std::uint32_t x = 0; x < area.width; ++x, p += 3) {
            const float factor = vignetting_->factorAt(area.left + x, area.top + y);
            if (factor > 0)
                for (int c = 0; c < 3; ++c) p[c] /= factor;
        }
    }
}

}  // namespace render
