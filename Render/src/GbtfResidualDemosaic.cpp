#include "GbtfResidualDemosaic.h"

#include "PaddedMosaic.h"

#include <algorithm>
#include <cmath>

namespace render {
namespace {

// The cube root keeps its sign, so that samples a little below black stay
// ordered; samples above white simply continue the curve.
float toPerceptual(float linear) { return std::cbrt(linear); }
float toLinear(float perceptual) { return std::max(perceptual * perceptual * perceptual, 0.0f); }

}  // namespace

void GbtfResidualDemosaic::demosaic(const MosaicArea& mosaic, const Area& area, float* out) const {
    const std::uint32_t margin = this->margin();
    PaddedMosaic padded;
    padMosaic(mosaic, area, margin, pattern_, padded);
    const std::uint32_t w = padded.width, h = padded.height;

    DemosaicPlane samples(w, h);
    std::transform(padded.values.begin(), padded.values.end(), samples.values.begin(), toPerceptual);
    const std::uint8_t* colours = padded.colours.data();
    DemosaicPlane green, red, blue;
    gradientGreen(samples, colours, green);
    ResidualScratch scratch;
    residualInterpolation(samples, colours, 0, green, kGradientGreenReach, red, scratch);
    residualInterpolation(samples, colours, 2, green, kGradientGreenReach, blue, scratch);

    for (std::uint32_t y = 0; y < area.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y + margin) * w + margin;
        for (std::uint32_t x = 0; x < area.width; ++x, out += 3) {
            const std::size_t i = row + x;
            out[0] = toLinear(red.values[i]);
            out[1] = toLinear(green.values[i]);
            out[2] = toLinear(blue.values[i]);
            // The pixel's own sample as measured, not through the curve and back.
            out[colours[i]] = std::max(padded.values[i], 0.0f);
        }
    }
}

}  // namespace render
