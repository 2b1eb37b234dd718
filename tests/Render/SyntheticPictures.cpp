/*
 * Makes test input whose right answer is known beforehand: raw samples with one rectangle in
 * another colour, and pictures of a line grid, straight or bent by a lens model. The bent grid is
 * found backwards: for each pixel and channel the forward model is inverted numerically, and the
 * straight grid is sampled at the radius found. Both grids share one centre and one line profile,
 * so a corrected picture can be held against the straight one with the mean difference.
 */
#include "SyntheticPictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tests::render {

using namespace ::render;

std::vector<std::uint16_t> patchSamples(const tests::helpers::DngDescription& description,
                                        std::array<std::uint16_t, 3> background, std::uint32_t left,
                                        std::uint32_t top, std::uint32_t width, std::uint32_t height,
                                        std::array<std::uint16_t, 3> perColour) {
    const std::size_t perPixel = description.samplesPerPixel;
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(description.width) * description.height * perPixel);
    for (std::uint32_t y = 0; y < description.height; ++y) {
        for (std::uint32_t x = 0; x < description.width; ++x) {
            // The right and bottom bounds are exclusive: left 16 and width 16 cover columns 16 to
            // 31. A width of 0 covers nothing, which uniformSamples relies on.
            const bool inside = x >= left && x < left + width && y >= top && y < top + height;
            const auto& values = inside ? perColour : background;
            const std::size_t i = (static_cast<std::size_t>(y) * description.width + x) * perPixel;
            if (description.cfa) {
                const auto& cfa = *description.cfa;
                // The pattern repeats over the sensor, stored row by row. With 2 x 2 cells, x = 3
                // and y = 2 read entry 0 * 2 + 1 = 1. Its colour codes must stay below 3, the size
                // of `values`.
                samples[i] = values[cfa.colours[(y % cfa.rows) * cfa.columns + x % cfa.columns]];
            } else {
                // A fourth sample repeats blue, since only three values are given.
                for (std::size_t c = 0; c < perPixel; ++c) samples[i + c] = values[std::min<std::size_t>(c, 2)];
            }
        }
    }
    return samples;
}

float gridValue(double x, double y, double centreX, double centreY, double spacing) {
    auto lineDistance = [spacing](double v) {
        // Folds the position onto the nearest line on either side: at spacing 16, v = -13 gives
        // offset 13 and distance 3. The spacing must not be 0.
        const double offset = std::fmod(std::abs(v), spacing);
        return std::min(offset, spacing - offset);
    };
    const double d = std::min(lineDistance(x - centreX), lineDistance(y - centreY));
    return static_cast<float>(std::max(0.0, 1.0 - d / 2.0));
}

namespace {

// The smallest r at which `forward` reaches `target`: stepped up to the first
// crossing (a model may turn back beyond its useful range), then bisected.
double invert(const std::function<double(double)>& forward, double target) {
    double low = 0, high = 0;
    // The cap at 10 ends the search when the model never reaches the target; the result then lies
    // near 10. A target of 0 leaves both bounds at 0.
    while (forward(high) < target && high < 10) {
        low = high;
        high += 0.01;
    }
    for (int i = 0; i < 80; ++i) {
        const double mid = (low + high) / 2;
        (forward(mid) < target ? low : high) = mid;
    }
    return (low + high) / 2;
}

} // namespace

LinearImage distortedGrid(std::uint32_t width, std::uint32_t height, double spacing, const DistortionTerms& distortion,
                          const TcaTerms& tca) {
    return distortedGrid(width, height, spacing, distortion, tca, LensFrame::forPicture(width, height));
}

LinearImage distortedGrid(std::uint32_t width, std::uint32_t height, double spacing, const DistortionTerms& distortion,
                          const TcaTerms& tca, const LensFrame& frame) {
    // The grid is centred on the picture even if the frame's centre lies elsewhere, as in
    // straightGrid; otherwise the two could not be compared.
    const double gridX = (width - 1) / 2.0, gridY = (height - 1) / 2.0;
    // Where each channel's straight point of radius ru was drawn.
    const std::function<double(double)> drawn[3] = {
        [&](double ru) {
            // The TCA factor is taken at the radius already distorted, not at `ru`, so red and
            // blue are displaced relative to where green was drawn.
            const double rg = distortedRadius(distortion, static_cast<float>(ru));
            return rg * tcaFactor(tca, TcaChannel::red, static_cast<float>(rg));
        },
        [&](double ru) { return static_cast<double>(distortedRadius(distortion, static_cast<float>(ru))); },
        [&](double ru) {
            const double rg = distortedRadius(distortion, static_cast<float>(ru));
            return rg * tcaFactor(tca, TcaChannel::blue, static_cast<float>(rg));
        },
    };
    LinearImage picture(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const double dx = (x - frame.centreX) / frame.distortionUnit, dy = (y - frame.centreY) / frame.distortionUnit;
            const double rd = std::hypot(dx, dy);
            for (int c = 0; c < 3; ++c) {
                // Only the radius changes, the direction from the frame's centre stays. At the
                // centre itself rd is 0 and the quotient would be 0 / 0, hence the fixed 1.
                const double scale = rd > 0 ? invert(drawn[c], rd) / rd : 1.0;
                picture.pixel(x, y)[c] = gridValue(frame.centreX + dx * scale * frame.distortionUnit,
                                                   frame.centreY + dy * scale * frame.distortionUnit, gridX, gridY,
                                                   spacing);
            }
        }
    }
    return picture;
}

LinearImage straightGrid(std::uint32_t width, std::uint32_t height, double spacing) {
    const double gridX = (width - 1) / 2.0, gridY = (height - 1) / 2.0;
    LinearImage picture(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            std::fill_n(picture.pixel(x, y), 3, gridValue(x, y, gridX, gridY, spacing));
    return picture;
}

double meanDifference(const LinearImage& a, const LinearImage& b, std::uint32_t border) {
    double sum = 0;
    std::size_t count = 0;
    // Written as a sum because `height - border` would wrap around in unsigned arithmetic for a
    // border larger than the picture. Border 2 and height 10 visit rows 2 to 7.
    for (std::uint32_t y = border; y + border < a.height; ++y)
        for (std::uint32_t x = border; x + border < a.width; ++x)
            for (int c = 0; c < 3; ++c, ++count) sum += std::abs(a.pixel(x, y)[c] - b.pixel(x, y)[c]);
    // A border that leaves no pixels gives 0, the same as equal pictures, so callers need one
    // smaller than half of each side.
    return count ? sum / static_cast<double>(count) : 0;
}

} // namespace tests::render
