/*
 * Builds DNG descriptions that show one computed scene through four sensor layouts, each with its
 * own orientation. A builder starts from a stock description, sets its size and colour data and
 * fills the samples last, because the fill reads the size and the white level. Both mosaic and the
 * linear builder get their raw values from sample, the first for one channel per pixel, the second
 * for three.
 */
#include "AgreementDngs.h"

#include "DngFixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace tests::tools::develop {

namespace {

using namespace tests::helpers;

using Colour = std::array<double, 3>;

// Scene colours, white-balanced, 1 the sensor's white; (u, v) spans the
// visible picture from 0 to 1.
Colour sceneAt(double u, double v) {
    if (std::hypot(u - 0.72, v - 0.3) < 0.09) return {1.4, 1.4, 1.4}; // blown on every channel
    if (u > 0.1 && u < 0.3 && v > 0.12 && v < 0.38) return {0.55, 0.22, 0.04};
    if (u > 0.55 && u < 0.9 && v > 0.7 && v < 0.8) return {0.03, 0.07, 0.42};
    // The first match wins, so these lines stop at the patches above. A vertical line takes 0.04
    // of a ninth of the width, 0.89 of a column at 200 columns, so it is never wider than one.
    if (std::fmod(u * 9.0, 1.0) < 0.04 || std::fmod(v * 7.0 + 0.5, 1.0) < 0.05) return {0.01, 0.01, 0.01};
    // Brightness rises with u while the tint shifts with v, so a mirroring in either direction
    // changes the picture. At u = 0.5, v = 1 the level is 0.17, red 0.1105 and blue 0.17.
    const double level = 0.02 + 0.6 * u * u;
    return {level * (1.0 - 0.35 * v), level, level * (0.65 + 0.35 * v)};
}

// Must equal the asShotNeutral that setColour stores, or balancing would not give back the scene's
// colours.
const std::array<double, 3> kNeutral{0.47, 1.0, 0.68};

// The sample a sensor channel records of the scene at (x, y) of a visible
// area width x height: camera colour is balanced colour times the neutral.
std::uint16_t sample(double x, double y, double width, double height, int channel, std::uint32_t black,
                     std::uint32_t white) {
    const double camera = sceneAt(x / width, y / height)[static_cast<std::size_t>(channel)] *
                          kNeutral[static_cast<std::size_t>(channel)];
    // Clipping at 1 keeps the value at or below white; black must not exceed white, as the
    // subtraction is unsigned. With black 256 and white 16383, red 0.55 becomes 0.2585 and is
    // stored as 4425.
    return static_cast<std::uint16_t>(std::lround(black + std::min(camera, 1.0) * (white - black)));
}

// Has to run before mosaic, which dereferences whiteLevel. A black of 0 leaves blackLevel as the
// stock description had it.
void setColour(DngDescription& d, std::uint32_t black) {
    d.whiteLevel = 16383;
    if (black != 0) d.blackLevel = BlackLevel{std::nullopt, {black}};
    d.asShotNeutral = std::vector<Rational>{{47, 100}, {1, 1}, {68, 100}};
    d.colorMatrix1 = std::vector<SignedRational>{{7034, 10000}, {-1804, 10000}, {-1014, 10000},
                                                 {-4420, 10000}, {12564, 10000}, {2058, 10000},
                                                 {-851, 10000},  {1994, 10000},  {5758, 10000}};
    d.calibrationIlluminant1 = 21;
}

// Fills a one-sample frame: `colourAt(column, row)` of the active area, black
// outside it.
void mosaic(DngDescription& d, const ActiveArea& active, std::uint32_t black,
            const std::function<int(std::uint32_t, std::uint32_t)>& colourAt) {
    // The whole frame starts at black, and the loop then overwrites only the active area, whose
    // right and bottom edges are exclusive.
    d.samples.assign(static_cast<std::size_t>(d.width) * d.height, static_cast<std::uint16_t>(black));
    const double width = active.right - active.left, height = active.bottom - active.top;
    for (std::uint32_t y = active.top; y < active.bottom; ++y)
        for (std::uint32_t x = active.left; x < active.right; ++x)
            d.samples[static_cast<std::size_t>(y) * d.width + x] =
                sample(x - active.left, y - active.top, width, height, colourAt(x - active.left, y - active.top),
                       black, *d.whiteLevel);
}

DngDescription bayerTurnedClockwise() {
    DngDescription d = bayerDng();
    d.width = 208;
    d.height = 160;
    setColour(d, 256);
    // Top 4, left 6, bottom 156, right 206: 200 by 152 visible samples in a frame of 208 by 160,
    // with a border on every side.
    const ActiveArea active{4, 6, 156, 206};
    d.activeArea = active;
    d.defaultCrop = DefaultCrop{3, 1, 190, 146}; // odd: the crop starts on another colour of the pattern
    d.orientation = 6;
    // Gives channels 0, 1 on even rows and 1, 2 on odd ones, counted from the active area's
    // corner, not the frame's.
    mosaic(d, active, 256, [](std::uint32_t x, std::uint32_t y) { return (y % 2) + (x % 2); });
    return d;
}

DngDescription xtransTurnedCounterClockwise() {
    DngDescription d = xtransDng();
    d.width = 198;
    d.height = 150;
    setColour(d, 128);
    d.orientation = 8;
    mosaic(d, ActiveArea{0, 0, d.height, d.width}, 128, [](std::uint32_t x, std::uint32_t y) {
        // The 6 by 6 pattern is stored row by row: x = 7, y = 8 reads entry 2 * 6 + 1 = 13.
        return kXTransColours[(y % 6) * 6 + x % 6];
    });
    return d;
}

DngDescription linearHalfTurn() {
    DngDescription d = linearRgbDng();
    d.width = 160;
    d.height = 120;
    // Black stays 0: the develop object gives no black level for demosaiced data.
    setColour(d, 0);
    d.orientation = 3;
    // Three samples per pixel, which mosaic cannot fill; pixel (x, y) starts at (y * width + x) *
    // 3.
    d.samples.resize(static_cast<std::size_t>(d.width) * d.height * 3);
    for (std::uint32_t y = 0; y < d.height; ++y)
        for (std::uint32_t x = 0; x < d.width; ++x)
            for (int c = 0; c < 3; ++c)
                d.samples[(static_cast<std::size_t>(y) * d.width + x) * 3 + static_cast<std::size_t>(c)] =
                    sample(x, y, d.width, d.height, c, 0, *d.whiteLevel);
    return d;
}

DngDescription monochromeMirrored() {
    DngDescription d = monochromeDng();
    d.width = 160;
    d.height = 120;
    setColour(d, 64);
    // One channel has nothing to balance, so the neutral that setColour stored is removed. Channel
    // 1 below has a neutral of 1.0 and records the scene unscaled.
    d.asShotNeutral.reset();
    d.orientation = 2;
    mosaic(d, ActiveArea{0, 0, d.height, d.width}, 64, [](std::uint32_t, std::uint32_t) { return 1; });
    return d;
}

} // namespace

std::vector<AgreementDng> agreementDngs() {
    return {{"BayerTurnedClockwise", bayerTurnedClockwise()},
            {"XTransTurnedCounterClockwise", xtransTurnedCounterClockwise()},
            {"LinearHalfTurn", linearHalfTurn()},
            {"MonochromeMirrored", monochromeMirrored()}};
}

} // namespace tests::tools::develop
