// The default Bayer demosaic (gradient-based green, residual-interpolated red
// and blue) on mosaics of known pictures: exact on flat colour, far closer
// than bilinear on edges and fine detail, and the same band by band as on the
// whole picture.
#include "CfaPattern.h"
#include "DemosaicMethod.h"
#include "DemosaicTestPictures.h"

#include <DngFixtures.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace render;
using namespace tests::render;

constexpr std::uint32_t kWidth = 96, kHeight = 80;

// How much of a pixel lies on the inner side of an edge at signed distance
// `d`: the edge is drawn over about a pixel, as a lens would.
double inside(double d) { return std::clamp(0.5 + d, 0.0, 1.0); }

Colour mix(const Colour& a, const Colour& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Edges at several angles, a disc, and stripes two to three pixels wide, each
// in colours that differ in all three channels; nothing above 0.7, which the
// rendering would take for the sensor's saturation.
Colour detailed(double x, double y) {
    const double u = x / kWidth, v = y / kHeight;
    Colour c{0.15 + 0.5 * u, 0.25 + 0.4 * v, 0.6 - 0.4 * u * v};
    c = mix(c, {0.7, 0.5, 0.2}, inside(18 - std::hypot(x - 30, y - 40)));
    c = mix(c, {0.1, 0.3, 0.7}, inside((x + 0.6 * y - 110) / std::hypot(1, 0.6)) * inside((80 - x + 0.4 * y) / std::hypot(1, 0.4)));
    if (x > 70) c = mix(c, {c[0] * 0.3, c[1] * 0.4, c[2] * 0.5}, 0.5 + 0.5 * std::sin((x + 2 * y) * 0.9));
    if (y > 62) c = mix(c, {0.7, 0.65, 0.6}, inside(1.2 - std::fabs(std::fmod(x, 6.0) - 3)));
    return c;
}

struct PatternCase {
    const char* name;
    tests::helpers::CfaPattern pattern;
};

class GbtfResidualDemosaicTest : public ::testing::TestWithParam<PatternCase> {};

INSTANTIATE_TEST_SUITE_P(Phases, GbtfResidualDemosaicTest,
                         ::testing::Values(PatternCase{"rggb", {2, 2, {0, 1, 1, 2}}},
                                           PatternCase{"gbrg", {2, 2, {1, 2, 0, 1}}},
                                           PatternCase{"bggr", {2, 2, {2, 1, 1, 0}}}),
                         [](const auto& param) { return std::string(param.param.name); });

// Colours with channels at black as well: the perceptual scale must keep 0 at 0.
TEST_P(GbtfResidualDemosaicTest, ReproducesAFlatColourToTheEdges) {
    for (const Colour colour : {Colour{0.2, 0.55, 0.35}, Colour{0.18, 0, 0}, Colour{0, 0, 0.4}}) {
        const PictureFunction flat = [colour](double, double) { return colour; };
        const auto raw = unpacked(mosaicOf(flat, GetParam().pattern, kWidth, kHeight));
        ASSERT_TRUE(raw);
        const DemosaicOutcome outcome = demosaicked(*raw, "gbtf-ri");
        ASSERT_TRUE(outcome.ok) << outcome.error;
        const Colour expected = quantised(colour);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(outcome.picture.pixel(x, y)[c], expected[c], 1e-5)
                        << "at " << x << "," << y << " of " << colour[0] << " " << colour[1] << " " << colour[2];
    }
}

TEST_P(GbtfResidualDemosaicTest, FollowsEdgesAndFineDetailFarBetterThanBilinear) {
    const auto raw = unpacked(mosaicOf(detailed, GetParam().pattern, kWidth, kHeight));
    ASSERT_TRUE(raw);
    const DemosaicOutcome ours = demosaicked(*raw, "gbtf-ri"), bilinear = demosaicked(*raw, "bilinear");
    ASSERT_TRUE(ours.ok && bilinear.ok) << ours.error << bilinear.error;
    const double gain = 10 * std::log10(meanSquaredError(bilinear.picture, detailed) /
                                         meanSquaredError(ours.picture, detailed));
    EXPECT_GT(gain, 3.0) << "dB over bilinear";
}

// A band's pixels are those of the whole picture, wherever the band lies:
// inside, or against any of the picture's edges.
TEST_P(GbtfResidualDemosaicTest, GivesEachAreaThePixelsOfTheWholePicture) {
    const auto raw = unpacked(mosaicOf(detailed, GetParam().pattern, kWidth, kHeight));
    ASSERT_TRUE(raw);
    expectAreasGiveTheWholePicture(
        *raw, "gbtf-ri", {Area{23, 17, 41, 13}, Area{0, 0, 30, 9}, Area{51, 70, 45, 10}, Area{0, 33, kWidth, 1}});
}

TEST(GbtfResidualDemosaicChoice, IsTheAutomaticChoiceForBayerAndRefusesXTrans) {
    const auto bayer = unpacked(mosaicOf(detailed, tests::helpers::CfaPattern::rggb(), kWidth, kHeight));
    ASSERT_TRUE(bayer);
    const DemosaicOutcome outcome = demosaicked(*bayer, "auto");
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.method, "gbtf-ri");

    const auto xtransRaw = unpacked(tests::helpers::xtransDng());
    ASSERT_TRUE(xtransRaw);
    std::string error;
    EXPECT_EQ(makeDemosaicMethod("gbtf-ri", render::CfaPattern(xtransRaw->develop), error), nullptr);
    EXPECT_NE(error.find("Bayer"), std::string::npos) << error;
}

}  // namespace
