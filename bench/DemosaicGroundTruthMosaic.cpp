// Mosaic DNGs of the ground truth (see DemosaicGroundTruthMosaic.h).

#include "DemosaicGroundTruthMosaic.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bench {

using tests::helpers::CfaPattern;
using tests::helpers::DngDescription;

namespace {

// Turns a full-colour truth picture into a mosaic by keeping one of each pixel's three values,
// picked by a pattern tiled from the top left corner. In the 6x6 pattern, x 7 and y 8 fall on
// column 1 of row 2, entry 13, which is red. Scaling and sampling share this lookup, so the
// brightest value is measured over the very samples that are stored. brightenForMosaics has to run
// before mosaicDng, which only multiplies by 65535 and rounds.
unsigned colourAt(const CfaPattern& pattern, std::uint32_t x, std::uint32_t y) {
    return pattern.colours[(y % pattern.rows) * pattern.columns + x % pattern.columns];
}

}  // namespace

CfaPattern bayerRggb() { return CfaPattern::rggb(); }

CfaPattern xtransPattern() {
    constexpr std::uint8_t R = 0, G = 1, B = 2;
    return {6, 6, {G, G, R, G, G, B,
                   G, G, B, G, G, R,
                   B, R, G, R, B, G,
                   G, G, B, G, G, R,
                   G, G, R, G, G, B,
                   R, B, G, B, R, G}};
}

std::string xtransPatternFault(const CfaPattern& pattern) {
    if (pattern.rows != 6 || pattern.columns != 6 || pattern.colours.size() != 36) return "not a 6x6 pattern";
    std::array<int, 3> count{};
    for (std::uint8_t c : pattern.colours) {
        // Checked before counting, because the colour indexes the three-element arrays here and in
        // the loop below.
        if (c > 2) return "a colour index beyond blue";
        ++count[c];
    }
    if (count != std::array<int, 3>{8, 20, 8}) return "not 8 red, 20 green and 8 blue cells";
    for (int i = 0; i < 6; ++i) {
        std::array<bool, 3> inRow{}, inColumn{};
        for (int j = 0; j < 6; ++j) {
            // One pass tests both directions: i * 6 + j walks along row i, j * 6 + i down column
            // i.
            inRow[pattern.colours[static_cast<std::size_t>(i * 6 + j)]] = true;
            inColumn[pattern.colours[static_cast<std::size_t>(j * 6 + i)]] = true;
        }
        if (inRow != std::array<bool, 3>{true, true, true}) return "row " + std::to_string(i) + " lacks a colour";
        if (inColumn != std::array<bool, 3>{true, true, true}) return "column " + std::to_string(i) + " lacks a colour";
    }
    return {};
}

float brightenForMosaics(TruthPicture& truth, const std::vector<CfaPattern>& patterns) {
    float dimmest = 1;  // the least of the mosaics' brightest samples
    for (const CfaPattern& pattern : patterns) {
        float brightest = 0;
        for (std::uint32_t y = 0; y < truth.height; ++y)
            for (std::uint32_t x = 0; x < truth.width; ++x)
                brightest = std::max(brightest, truth.pixel(x, y)[colourAt(pattern, x, y)]);
        dimmest = std::min(dimmest, brightest);
    }
    // A mosaic with no light would divide by zero, so the factor stays 1.
    const float factor = dimmest > 0 ? 1 / dimmest : 1;
    // Rounding every value, sampled or not, keeps the truth equal to what the DNG can hold: 0.5
    // becomes 32768 / 65535.
    for (float& v : truth.rgb)
        v = static_cast<float>(std::round(std::clamp(v * factor, 0.0f, 1.0f) * kTruthWhite) / kTruthWhite);
    return factor;
}

DngDescription mosaicDng(const TruthPicture& truth, const CfaPattern& pattern) {
    DngDescription d;
    d.width = truth.width;
    d.height = truth.height;
    d.cfa = pattern;
    d.samples.resize(static_cast<std::size_t>(truth.width) * truth.height);
    for (std::uint32_t y = 0; y < truth.height; ++y)
        for (std::uint32_t x = 0; x < truth.width; ++x) {
            const unsigned c = colourAt(pattern, x, y);
            // Needs values within 0..1, since a larger one would not fit in 16 bits.
            d.samples[static_cast<std::size_t>(y) * truth.width + x] =
                static_cast<std::uint16_t>(std::lround(truth.pixel(x, y)[c] * kTruthWhite));
        }
    d.blackLevel = tests::helpers::BlackLevel{std::nullopt, {0}};
    d.whiteLevel = kTruthWhite;
    // Names no converter keeps camera-specific tables for.
    d.make = "Demosaic Bench";
    d.model = "Ground Truth";
    d.uniqueCameraModel = "Demosaic Bench Ground Truth";
    d.asShotNeutral = std::vector<tests::helpers::Rational>{{1, 1}, {1, 1}, {1, 1}};
    // XYZ (D65) to linear sRGB: the camera's space is linear sRGB.
    constexpr std::array<std::int32_t, 9> xyzToSrgb{32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570};
    std::vector<tests::helpers::SignedRational> matrix;
    // Ten-thousandths, signed for the negative terms: -15372 stands for -1.5372.
    for (std::int32_t v : xyzToSrgb) matrix.push_back({v, 10000});
    d.colorMatrix1 = matrix;
    d.calibrationIlluminant1 = 21;  // D65
    return d;
}

}  // namespace bench
