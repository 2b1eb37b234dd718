#include "GbtfResidualDemosaic.h"

#include "PaddedMosaic.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace render {
namespace {

// An area is demosaicked in tiles of at most this many pixels a side, each
// with its margin, so that the planes of a tile stay in the processor's cache;
// every pixel is computed from its neighbourhood alone, so a tile's pixels
// are those of the whole picture.
constexpr std::uint32_t kTileWidth = 256;
constexpr std::uint32_t kTileHeight = 128;

// The cube root keeps its sign, so that samples a little below black stay
// ordered; samples above white simply continue the curve. A first guess from
// the float's bits (its exponent divided by 3), then two Halley steps, which
// reach float precision; plain arithmetic gives the same value on every
// machine, and the loop over a plane vectorises.
float toPerceptual(float linear) {
    // Below the normal range (0 included) the guess is meaningless: the root
    // counts as 0 there, without a branch, so that the loop vectorises. Each
    // step scales the root by a ratio near 1, which neither underflows nor
    // turns 0 into 0 / 0 for the tiniest guesses.
    const float magnitude = std::fabs(linear);
    const float normal = magnitude >= std::numeric_limits<float>::min() ? 1.0f : 0.0f;
    const auto bits = static_cast<float>(std::bit_cast<std::int32_t>(magnitude));
    const float guess = std::bit_cast<float>(static_cast<std::int32_t>(bits * (1.0f / 3.0f)) + 709921077);
    const auto halleyStep = [magnitude](float root) {
        const float cube = root * root * root;
        return root * ((cube + 2 * magnitude) / (2 * cube + magnitude));
    };
    return std::copysign(halleyStep(halleyStep(guess)) * normal, linear);
}
void toPerceptual(const float* __restrict linear, float* __restrict perceptual, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) perceptual[i] = toPerceptual(linear[i]);
}
float toLinear(float perceptual) { return std::max(perceptual * perceptual * perceptual, 0.0f); }

// The planes of a tile, kept from tile to tile and band to band by each
// thread: allocating them for every band cost more than the demosaic.
struct TileWork {
    PaddedMosaic padded;
    DemosaicPlane samples, green, red, blue;
    GradientGreenScratch greenScratch;
    ResidualScratch residualScratch;
};

// Where in a 2 x 2 cell of the padded mosaic `colour` lies.
void parityOf(const PaddedMosaic& padded, unsigned colour, unsigned& rowParity, unsigned& columnParity) {
    for (rowParity = 0; rowParity < 2; ++rowParity)
        for (columnParity = 0; columnParity < 2; ++columnParity)
            if (padded.colours[padded.index(columnParity, rowParity)] == colour) return;
    rowParity = columnParity = 0;
}

}  // namespace

void GbtfResidualDemosaic::demosaic(const MosaicArea& mosaic, const Area& area, float* out) const {
    thread_local TileWork work;
    const std::uint32_t margin = this->margin();
    for (std::uint32_t top = 0; top < area.height; top += kTileHeight)
        for (std::uint32_t left = 0; left < area.width; left += kTileWidth) {
            const Area tile{area.left + left, area.top + top, std::min(kTileWidth, area.width - left),
                            std::min(kTileHeight, area.height - top)};
            PaddedMosaic& padded = work.padded;
            padMosaic(mosaic, tile, margin, pattern_, padded);
            const std::uint32_t w = padded.width, h = padded.height;

            work.samples.resize(w, h);
            const float* linear = padded.values.data();
            toPerceptual(linear, work.samples.values.data(), padded.values.size());

            const unsigned greenParity = padded.colours[0] == 1 ? 0 : 1;
            gradientGreen(work.samples, greenParity, work.green, work.greenScratch);
            unsigned rowParity = 0, columnParity = 0;
            parityOf(padded, 0, rowParity, columnParity);
            residualInterpolation(work.samples, rowParity, columnParity, work.green, kGradientGreenReach, work.red,
                                  work.residualScratch);
            parityOf(padded, 2, rowParity, columnParity);
            residualInterpolation(work.samples, rowParity, columnParity, work.green, kGradientGreenReach, work.blue,
                                  work.residualScratch);

            for (std::uint32_t y = 0; y < tile.height; ++y) {
                float* pixel = out + (static_cast<std::size_t>(top + y) * area.width + left) * 3;
                const std::size_t row = padded.index(margin, y + margin);
                const float* red = work.red.values.data() + row;
                const float* green = work.green.values.data() + row;
                const float* blue = work.blue.values.data() + row;
                const float* measured = linear + row;
                const std::uint8_t* colours = padded.colours.data() + row;
                for (std::uint32_t x = 0; x < tile.width; ++x, pixel += 3) {
                    pixel[0] = toLinear(red[x]);
                    pixel[1] = toLinear(green[x]);
                    pixel[2] = toLinear(blue[x]);
                    // The pixel's own sample as measured, not through the curve and back.
                    pixel[colours[x]] = std::max(measured[x], 0.0f);
                }
            }
        }
}

}  // namespace render
