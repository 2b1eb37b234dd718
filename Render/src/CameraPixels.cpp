/*
 * Turns the raw sensor samples of one picture area into rows of float RGB. The constructor settles
 * whether the data is four-channel, monochrome or a colour mosaic, and render() branches on that.
 * Mosaic and monochrome samples are levelled into the caller's scratch over a widened area,
 * optionally have their highlights rebuilt in place, and are then demosaiced or copied to grey.
 * Four-channel pixels are levelled one by one without neighbours. Both paths end in the colour
 * matrix and vignetting step unless camera colours were asked for.
 */
#include "CameraPixels.h"

#include <Common/RawKinds.h>

#include <algorithm>

namespace render {
namespace {

// Applied only to the colour stored for later steps; levels are looked up with the unfolded index,
// so the second green keeps its own black level and gain.
unsigned asThreeColours(unsigned colour) { return colour == 3 ? 1 : colour; }

}  // namespace

CameraPixels::CameraPixels(const DVKRawDevelop& develop, const std::uint16_t* sensor, const CfaPattern& pattern,
                           const SensorLevels& levels, std::optional<VignettingField> vignetting,
                           const CameraPixelsMethods& methods)
    : frame_(develop, sensor),
      pattern_(pattern),
      levels_(levels),
      vignetting_(std::move(vignetting)),
      methods_(methods),
      matrix_(develop.colorMatrix()),
      width_(static_cast<std::uint32_t>(develop.imageWidth())),
      height_(static_cast<std::uint32_t>(develop.imageHeight())) {
    fourChannels_ = frame_.fourChannels;
    // Four-channel data must not count as monochrome, or toLinearSrgb() would skip its colour
    // matrix.
    monochrome_ = !fourChannels_ && pattern.monochrome();
    if (fourChannels_) methods_.highlights = nullptr;
    demosaicName_ = fourChannels_ || monochrome_ || methods_.demosaic == nullptr ? "none" : methods_.demosaic->name();
}

// The two margins add up because the demosaic needs rebuilt samples around the area, and
// rebuilding those reads further out still. With a demosaic margin of 3 and a highlight margin of
// 15, render() widens the area by 18.
std::uint32_t CameraPixels::margin() const {
    if (fourChannels_) return 0;
    return (monochrome_ || !methods_.demosaic ? 0 : methods_.demosaic->margin()) +
           (methods_.highlights ? methods_.highlights->margin() : 0);
}

void CameraPixels::render(const Area& area, std::vector<float>& out, CameraScratch& scratch) const {
    // The cast comes first so that the product is not computed in 32 bits. Resizing before the
    // empty check leaves an empty area with an empty output.
    out.resize(static_cast<std::size_t>(area.width) * area.height * 3);
    if (area.width == 0 || area.height == 0) return;
    if (fourChannels_) {
        fourChannelArea(area, out.data());
        if (!methods_.cameraColours) toLinearSrgb(area, out.data());
        return;
    }
    const Area expanded = grownArea(area, margin(), width_, height_);
    levelSamples(expanded, scratch);
    // Takes its pointers after levelSamples(), whose resizing can move the scratch buffers.
    const MosaicArea mosaic{expanded, scratch.values.data(), scratch.colours.data(), width_, height_};
    if (methods_.highlights) {
        const std::uint32_t demosaicMargin = monochrome_ || !methods_.demosaic ? 0 : methods_.demosaic->margin();
        // Both greens are stored as colour 1, so one limit has to serve them. The lower one is
        // used so that neither green can clip unnoticed: 1.9 and 2.1 give 1.9.
        const std::array<float, 3> saturation{levels_.saturation[0], std::min(levels_.saturation[1], levels_.saturation[3]),
                                              levels_.saturation[2]};
        // Writes into the same buffer that `mosaic` points to, so the demosaic below reads the
        // rebuilt samples. The area covers the demosaic's margin too, not just the pixels asked
        // for.
        methods_.highlights->reconstruct(scratch.values.data(), mosaic, grownArea(area, demosaicMargin, width_, height_),
                                         saturation);
    }
    float* pixels = out.data();
    if (monochrome_ || !methods_.demosaic) {
        for (std::uint32_t y = area.top; y < area.top + area.height; ++y)
            for (std::uint32_t x = area.left; x < area.left + area.width; ++x, pixels += 3)
                pixels[0] = pixels[1] = pixels[2] = mosaic.values[mosaic.index(x, y)];
    } else {
        methods_.demosaic->demosaic(mosaic, area, pixels);
    }
    if (!methods_.cameraColours) toLinearSrgb(area, out.data());
}

void CameraPixels::levelSamples(const Area& expanded, CameraScratch& scratch) const {
    const std::size_t count = static_cast<std::size_t>(expanded.width) * expanded.height;
    scratch.values.resize(count);
    scratch.colours.resize(count);
    const std::uint64_t columns = pattern_.columns();
    // The levels of each column of the pattern, looked up once a row.
    std::vector<float> black(columns), gain(columns), clip(columns);
    std::vector<std::uint8_t> colour(columns);
    for (std::uint32_t y = 0; y < expanded.height; ++y) {
        const std::uint64_t row = expanded.top + y;
        // Counted from the top of the picture, not of the area, so neighbouring areas agree on
        // each pixel's colour.
        const std::uint64_t patternRow = row % pattern_.rows();
        for (std::uint64_t c = 0; c < columns; ++c) {
            const unsigned cell = pattern_.cell(patternRow, c);
            black[c] = levels_.black[cell];
            gain[c] = levels_.gain[cell];
            // Samples to be reconstructed keep what the sensor recorded; else
            // every channel stops at the same level, which keeps clipped
            // highlights neutral.
            clip[c] = methods_.highlights ? levels_.saturation[cell] : levels_.clip;
            colour[c] = static_cast<std::uint8_t>(asThreeColours(cell));
        }
        const std::uint16_t* samples = frame_.row(row) + expanded.left;
        float* values = scratch.values.data() + static_cast<std::size_t>(y) * expanded.width;
        std::uint8_t* colours = scratch.colours.data() + static_cast<std::size_t>(y) * expanded.width;
        // The pattern column is stepped along rather than divided out for each sample. With 6
        // columns and a left edge of 7, the row starts at pattern column 1.
        std::uint64_t patternColumn = expanded.left % columns;
        for (std::uint32_t x = 0; x < expanded.width; ++x) {
            const float v = (static_cast<float>(samples[x]) - black[patternColumn]) * gain[patternColumn];
            // Noise can put a sample below the black level; it becomes 0 rather than negative.
            values[x] = std::min(std::max(0.0f, v), clip[patternColumn]);
            colours[x] = colour[patternColumn];
            if (++patternColumn == columns) patternColumn = 0;
        }
    }
}

void CameraPixels::fourChannelArea(const Area& area, float* out) const {
    for (std::uint32_t y = area.top; y < area.top + area.height; ++y) {
        const std::uint16_t* row = frame_.row(y);
        // Each pixel takes four values in the row, so x = 2 reads values 8, 9 and 10 and passes
        // over 11.
        for (std::uint32_t x = area.left; x < area.left + area.width; ++x, out += 3)
            for (unsigned c = 0; c < 3; ++c) out[c] = levels_.value(row[static_cast<std::size_t>(x) * 4 + c], c);
    }
}

void CameraPixels::toLinearSrgb(const Area& area, float* pixels) const {
    const std::size_t count = static_cast<std::size_t>(area.width) * area.height;
    // Monochrome pixels hold three equal values, which a colour matrix could tint, so they go
    // straight to the vignetting.
    if (!monochrome_) {
        // Output channel c is the dot product of the matrix's column c with the camera channels.
        const float m[3][3] = {{matrix_[0][0], matrix_[0][1], matrix_[0][2]},
                               {matrix_[1][0], matrix_[1][1], matrix_[1][2]},
                               {matrix_[2][0], matrix_[2][1], matrix_[2][2]}};
        for (std::size_t i = 0; i < count; ++i) {
            float* p = pixels + i * 3;
            // Copied first, because p[0] is overwritten before the other two channels have used
            // it.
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
            // Asked for in picture coordinates, so the correction does not depend on how the
            // picture is cut into areas.
            const float factor = vignetting_->factorAt(area.left + x, area.top + y);
            // A factor of 0.5 doubles the pixel; zero or a negative factor leaves it as it is,
            // which avoids a division by zero.
            if (factor > 0)
                for (int c = 0; c < 3; ++c) p[c] /= factor;
        }
    }
}

}  // namespace render
