// The X-Trans demosaic on mosaics of known pictures: exact on flat colour,
// clearly closer than the weighted average on edges and fine detail, and the same
// area by area as on the whole picture; made for X-Trans patterns only.
#include "DemosaicTestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace render;
using namespace tests::render;

// Neither side a whole number of 6 x 6 periods, so the edges cut the pattern.
constexpr std::uint32_t kWidth = 100, kHeight = 80;
constexpr const char* kMethod = "x-trans-directional";

// Edges across, down and along both diagonals, a disc, fine stripes at an
// angle and a dark-and-bright grid one pixel fine, in colours that differ in
// every channel, over gradients.
Colour detailed(double x, double y) {
    const double u = x / kWidth, v = y / kHeight;
    Colour c{0.2 + 0.5 * u, 0.3 + 0.4 * v, 0.65 - 0.45 * u * v};
    const double dx = x - 28, dy = y - 30;
    if (dx * dx + dy * dy < 16 * 16) c = {0.8, 0.5, 0.15};
    if (x + y > 120 && x - y < 40) c = {0.1, 0.35, 0.75};
    if (y > 50 && y < 58) c = {0.7, 0.75, 0.2};
    if (x > 82) c = {c[0] * 0.4, c[1] * 0.5, c[2] * 0.6};
    if (x > 60 && x < 80 && y < 40 && std::sin((2 * x + y) * 0.9) > 0) c = {0.9, 0.8, 0.7};
    if (y > 64 && x < 40 && (static_cast<int>(x) / 2 + static_cast<int>(y) / 2) % 2 == 0) c = {0.05, 0.1, 0.08};
    return c;
}

struct PatternCase {
    const char* name;
    tests::helpers::CfaPattern pattern;
};

class XTransDirectionalDemosaicTest : public ::testing::TestWithParam<PatternCase> {};

INSTANTIATE_TEST_SUITE_P(Phases, XTransDirectionalDemosaicTest,
                         ::testing::Values(PatternCase{"fixture", xtransShifted(0, 0)},
                                           PatternCase{"shifted", xtransShifted(1, 4)},
                                           PatternCase{"other_half", xtransShifted(3, 3)}),
                         [](const auto& named) { return std::string(named.param.name); });

TEST_P(XTransDirectionalDemosaicTest, ReproducesAFlatColourToTheEdges) {
    const PictureFunction flat = [](double, double) { return Colour{0.62, 0.3, 0.47}; };
    const auto raw = unpacked(mosaicOf(flat, GetParam().pattern, kWidth, kHeight));
    ASSERT_TRUE(raw);
    const DemosaicOutcome outcome = demosaicked(*raw, kMethod);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    const Colour expected = quantised(flat(0, 0));
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(outcome.picture.pixel(x, y)[c], expected[c], 1e-6) << "at " << x << "," << y;
}

TEST_P(XTransDirectionalDemosaicTest, FollowsEdgesAndFineDetailClearlyBetterThanTheAverage) {
    const auto raw = unpacked(mosaicOf(detailed, GetParam().pattern, kWidth, kHeight));
    ASSERT_TRUE(raw);
    const DemosaicOutcome ours = demosaicked(*raw, kMethod), average = demosaicked(*raw, "bilinear");
    ASSERT_TRUE(ours.ok && average.ok) << ours.error << average.error;
    ASSERT_EQ(average.method, "x-trans average");
    const double gain =
        10 * std::log10(meanSquaredError(average.picture, detailed) / meanSquaredError(ours.picture, detailed));
    EXPECT_GT(gain, 2.0) << "dB over the x-trans average";
}

// An area's pixels are those of the whole picture, wherever the area lies:
// inside, or against any of the picture's edges.
TEST_P(XTransDirectionalDemosaicTest, GivesEachAreaThePixelsOfTheWholePicture) {
    const auto raw = unpacked(mosaicOf(detailed, GetParam().pattern, kWidth, kHeight));
    ASSERT_TRUE(raw);
    expectAreasGiveTheWholePicture(*raw, kMethod,
                                   {Area{23, 17, 41, 13}, Area{0, 0, 30, 9}, Area{55, 69, 45, 11},
                                    Area{0, 33, kWidth, 1}, Area{97, 0, 3, kHeight}});
}

// "auto" takes it for X-Trans; patterns of other kinds are refused, a 6 x 6
// one whose rows lack a colour among them.
TEST(XTransDirectionalDemosaicChoice, IsTheAutomaticChoiceForXTransOnly) {
    const auto xtrans = unpacked(mosaicOf(detailed, xtransShifted(0, 0), kWidth, kHeight));
    ASSERT_TRUE(xtrans);
    const DemosaicOutcome outcome = demosaicked(*xtrans, "auto");
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.method, kMethod);

    tests::helpers::CfaPattern sixBySixBayer{6, 6, std::vector<std::uint8_t>(36)};
    for (unsigned r = 0; r < 6; ++r)
        for (unsigned c = 0; c < 6; ++c) sixBySixBayer.colours[r * 6 + c] = static_cast<std::uint8_t>(r % 2 + c % 2);
    for (const auto& other : {tests::helpers::CfaPattern::rggb(), sixBySixBayer}) {
        const auto raw = unpacked(mosaicOf(detailed, other, kWidth, kHeight));
        ASSERT_TRUE(raw);
        const DemosaicOutcome refused = demosaicked(*raw, kMethod);
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.error.find("X-Trans"), std::string::npos) << refused.error;
        EXPECT_NE(demosaicked(*raw, "auto").method, kMethod);
    }
}

}  // namespace
