#include "CameraPixels.h"

#include <Common/RawKinds.h>

#include <algorithm>

namespace render {
namespace {

unsigned asThreeColours(unsigned colour) { return colour == 3 ? 1 : colour; }

}  // namespace

CameraPixels::CameraPixels(const DVKRawDevelop& develop, const std::uint16_t* sensor, const CfaPattern& pattern,
                           const SensorLevels& levels, std::optional<VignettingField> vignetting)
    : develop_(develop),
      sensor_(sensor),
      pattern_(pattern),
      levels_(levels),
      vignetting_(std::move(vignetting)),
      matrix_(develop.colorMatrix()),
      width_(static_cast<std::uint32_t>(develop.imageWidth())),
      height_(static_cast<std::uint32_t>(develop.imageHeight())) {
    fourChannels_ = develop.rawDataType() == common::kFourChannelRawData;
    monochrome_ = !fourChannels_ && pattern.monochrome();
    const std::uint64_t samplesPerPixel = fourChannels_ ? 4 : 1;
    stride_ = develop.rawWidth() * samplesPerPixel;
    origin_ = develop.marginTop() * stride_ + develop.marginLeft() * samplesPerPixel;
    demosaicName_ = fourChannels_ || monochrome_ ? "none"
                    : develop.filters() == common::kXTransPattern ? "x-trans average"
                                                                   : "bilinear";
    if (!fourChannels_ && !monochrome_)
        for (std::uint32_t r = 0; r < pattern_.rows(); ++r)
            for (std::uint32_t c = 0; c < pattern_.columns(); ++c) neighbourhoods_.push_back(neighbourhoodOf(r, c));
}

CameraPixels::Neighbourhood CameraPixels::neighbourhoodOf(std::uint32_t row, std::uint32_t column) const {
    const auto rows = static_cast<std::int64_t>(pattern_.rows()), columns = static_cast<std::int64_t>(pattern_.columns());
    const unsigned own = asThreeColours(pattern_.cell(row, column));
    for (int radius = 1; radius <= 2; ++radius) {
        Neighbourhood n;
        unsigned counts[3] = {0, 0, 0};
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                const auto r = static_cast<std::uint64_t>(((row + dy) % rows + rows) % rows);
                const auto c = static_cast<std::uint64_t>(((column + dx) % columns + columns) % columns);
                const unsigned colour = asThreeColours(pattern_.cell(r, c));
                ++counts[colour];
                // The pixel's own colour is measured, not estimated.
                if (colour == own) continue;
                n.rowsAndColumns.emplace_back(dy, dx);
                n.colours.push_back(static_cast<std::uint8_t>(colour));
            }
        }
        if (counts[0] == 0 || counts[1] == 0 || counts[2] == 0) continue;
        n.radius = static_cast<std::uint32_t>(radius);
        for (unsigned c = 0; c < 3; ++c) n.reciprocal[c] = 1.0f / static_cast<float>(counts[c]);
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
    for (std::uint32_t y = 0; y < area.height; ++y)
        for (std::uint32_t x = 0; x < area.width; ++x)
            finishPixel(out.data() + (static_cast<std::size_t>(y) * area.width + x) * 3, area.left + x, area.top + y);
}

void CameraPixels::levelSamples(const Area& expanded, CameraScratch& scratch) const {
    const std::size_t count = static_cast<std::size_t>(expanded.width) * expanded.height;
    scratch.values.resize(count);
    scratch.colours.resize(count);
    const std::uint64_t columns = pattern_.columns();
    for (std::uint32_t y = 0; y < expanded.height; ++y) {
        const std::uint64_t row = expanded.top + y;
        const std::uint16_t* samples = sensor_ + origin_ + row * stride_ + expanded.left;
        float* values = scratch.values.data() + static_cast<std::size_t>(y) * expanded.width;
        std::uint8_t* colours = scratch.colours.data() + static_cast<std::size_t>(y) * expanded.width;
        const std::uint64_t patternRow = row % pattern_.rows();
        std::uint64_t patternColumn = expanded.left % columns;
        for (std::uint32_t x = 0; x < expanded.width; ++x) {
            const unsigned colour = pattern_.cell(patternRow, patternColumn);
            values[x] = levels_.value(samples[x], colour);
            colours[x] = static_cast<std::uint8_t>(asThreeColours(colour));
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

    // Offsets of each cell's neighbours within this area's sample rows.
    std::vector<std::vector<std::ptrdiff_t>> offsets(neighbourhoods_.size());
    for (std::size_t i = 0; i < neighbourhoods_.size(); ++i)
        for (const auto& [dy, dx] : neighbourhoods_[i].rowsAndColumns)
            offsets[i].push_back(static_cast<std::ptrdiff_t>(dy) * static_cast<std::ptrdiff_t>(stride) + dx);

    const std::uint64_t columns = pattern_.columns();
    for (std::uint32_t y = area.top; y < area.top + area.height; ++y) {
        const Neighbourhood* rowCells = neighbourhoods_.data() + (y % pattern_.rows()) * columns;
        const std::vector<std::ptrdiff_t>* rowOffsets = offsets.data() + (y % pattern_.rows()) * columns;
        std::uint64_t column = area.left % columns;
        for (std::uint32_t x = area.left; x < area.left + area.width; ++x, out += 3) {
            const std::size_t here = at(x, y);
            const Neighbourhood& n = rowCells[column];
            const std::uint32_t r = n.radius;
            if (r != 0 && x >= r && y >= r && x + r < width_ && y + r < height_) {
                float sums[3] = {0, 0, 0};
                const std::ptrdiff_t* cellOffsets = rowOffsets[column].data();
                const std::size_t count = rowOffsets[column].size();
                const float* centre = values + here;
                for (std::size_t k = 0; k < count; ++k) sums[n.colours[k]] += centre[cellOffsets[k]];
                for (unsigned c = 0; c < 3; ++c) out[c] = sums[c] * n.reciprocal[c];
            } else {
                edgePixel(x, y, expanded, scratch, out);
            }
            out[colours[here]] = values[here];
            if (++column == columns) column = 0;
        }
    }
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
        const std::uint16_t* row = sensor_ + origin_ + static_cast<std::uint64_t>(y) * stride_;
        for (std::uint32_t x = area.left; x < area.left + area.width; ++x, out += 3)
            for (unsigned c = 0; c < 3; ++c) out[c] = levels_.value(row[static_cast<std::size_t>(x) * 4 + c], c);
    }
}

void CameraPixels::finishPixel(float* pixel, std::uint32_t x, std::uint32_t y) const {
    if (!monochrome_) {
        // Output channel c is the dot product of the matrix's column c with the camera channels.
        const float camera[3] = {pixel[0], pixel[1], pixel[2]};
        for (std::size_t c = 0; c < 3; ++c)
            pixel[c] = matrix_[c][0] * camera[0] + matrix_[c][1] * camera[1] + matrix_[c][2] * camera[2];
    }
    if (vignetting_) {
        const float factor = vignetting_->factorAt(x, y);
        if (factor > 0)
            for (int c = 0; c < 3; ++c) pixel[c] /= factor;
    }
}

}  // namespace render
