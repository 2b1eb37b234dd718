/*
 * Turns the visible part of a sensor buffer into a three-channel float picture, averaging
 * neighbours for a mosaic and taking the channels directly for a four-channel buffer. Both paths
 * find their samples through Frame, which skips the top and left margins, and scale them with
 * SensorLevels. The mosaic path first fills one plane of levelled values and one of colour
 * indices, and the averaging then reads only those two.
 */
#include "Demosaic.h"

#include <algorithm>

namespace render {
namespace {

// Where the visible area's samples sit in the sensor frame.
struct Frame {
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t stride;  // samples per frame row
    std::uint64_t origin;  // index of the visible area's first sample

    // The origin counts samples, not pixels: margins of 2 rows and 3 columns in a frame 100 pixels
    // wide give 203 with one sample per pixel, and 812 with a stride of 400 with four.
    explicit Frame(const DVKRawDevelop& develop, std::uint64_t samplesPerPixel)
        : width(static_cast<std::uint32_t>(develop.imageWidth())),
          height(static_cast<std::uint32_t>(develop.imageHeight())),
          stride(develop.rawWidth() * samplesPerPixel),
          origin(develop.marginTop() * develop.rawWidth() * samplesPerPixel + develop.marginLeft() * samplesPerPixel) {}
};

}  // namespace

LinearImage demosaic(const DVKRawDevelop& develop, const std::uint16_t* sensor, const CfaPattern& pattern,
                     const SensorLevels& levels, const Progress& progress) {
    const Frame frame(develop, 1);
    const std::uint32_t width = frame.width, height = frame.height;
    LinearImage picture(width, height);

    // Levels first, so that each sample is scaled once.
    std::vector<float> values(static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> colours(values.size());
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint16_t* row = sensor + frame.origin + y * frame.stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned colour = pattern.colour(y, x);
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            values[i] = levels.value(row[x], colour);
            // The second green is levelled under its own index 3 but stored as 1, because the sums
            // and counts below have only three slots.
            colours[i] = static_cast<std::uint8_t>(colour == 3 ? 1 : colour);
        }
    }

    if (pattern.monochrome()) {
        for (std::size_t i = 0; i < values.size(); ++i)
            std::fill_n(picture.samples.begin() + static_cast<std::ptrdiff_t>(i * 3), 3, values[i]);
        return picture;
    }

    // At least 1, since a picture under 8 rows high would otherwise make the modulo below divide
    // by zero.
    const std::uint32_t progressStep = std::max(1u, height / 8);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (progress && y % progressStep == 0) progress(0.1 + 0.4 * y / height, "demosaic");
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t here = static_cast<std::size_t>(y) * width + x;
            float* out = picture.pixel(x, y);
            // Around a red Bayer sample away from the edges, radius 1 already finds 1 red, 4 green
            // and 4 blue samples, so the second round is for patterns or edges where a colour is
            // absent.
            for (std::uint32_t radius = 1; radius <= 2; ++radius) {
                float sums[3] = {0, 0, 0};
                unsigned counts[3] = {0, 0, 0};
                // The window is cut at the picture's edges, and testing before subtracting keeps
                // the unsigned coordinates from wrapping. A corner pixel thus averages 2 x 2
                // samples at radius 1.
                const std::uint32_t top = y >= radius ? y - radius : 0, bottom = std::min(y + radius, height - 1);
                const std::uint32_t left = x >= radius ? x - radius : 0, right = std::min(x + radius, width - 1);
                for (std::uint32_t ny = top; ny <= bottom; ++ny) {
                    const std::size_t rowStart = static_cast<std::size_t>(ny) * width;
                    for (std::uint32_t nx = left; nx <= right; ++nx) {
                        const std::uint8_t c = colours[rowStart + nx];
                        sums[c] += values[rowStart + nx];
                        ++counts[c];
                    }
                }
                if (counts[0] == 0 || counts[1] == 0 || counts[2] == 0) {
                    if (radius < 2) continue;  // a wider neighbourhood may hold the missing colour
                }
                // Also reached at radius 2 with a colour still absent, which then becomes 0
                // instead of a division by zero.
                for (unsigned c = 0; c < 3; ++c) out[c] = counts[c] ? sums[c] / static_cast<float>(counts[c]) : 0.0f;
                break;
            }
            // A pixel's own colour is measured, not estimated.
            out[colours[here]] = values[here];
        }
    }
    return picture;
}

// Each pixel already has its own three colours, so no neighbours are read; the fourth sample is
// stepped over.
LinearImage fourChannelPicture(const DVKRawDevelop& develop, const std::uint16_t* sensor, const SensorLevels& levels) {
    const Frame frame(develop, 4);
    LinearImage picture(frame.width, frame.height);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const std::uint16_t* row = sensor + frame.origin + y * frame.stride;
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            float* out = picture.pixel(x, y);
            for (unsigned c = 0; c < 3; ++c) out[c] = levels.value(row[x * 4 + c], c);
        }
    }
    return picture;
}

}  // namespace render
