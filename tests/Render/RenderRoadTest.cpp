// The whole road on synthetic DNG files of known colours: levels, white
// balance, demosaic, colour matrix, sRGB encoding and orientation.
#include "RenderFixture.h"
#include "SyntheticPictures.h"

#include <cmath>

namespace {

using namespace render;
using namespace tests::render;

using tests::helpers::BlackLevel;
using tests::helpers::DngDescription;
using tests::helpers::Rational;
using tests::helpers::SignedRational;

constexpr std::uint16_t kBlack = 256;
constexpr std::uint16_t kWhite = 4095;

// The raw value of a linear level above black.
std::uint16_t raw(double level, std::uint16_t black = kBlack) {
    return static_cast<std::uint16_t>(black + level * (kWhite - black) + 0.5);
}

// Grey 0.18 seen by a camera whose red reads half and blue 0.8 of green, with
// the as-shot neutral that says so. Four-channel data goes without a black
// level: the develop object describes none for it (its cblack reads 0).
DngDescription underKnownBalance(DngDescription d) {
    const std::uint16_t black = d.samplesPerPixel == 1 ? kBlack : 0;
    if (black != 0) d.blackLevel = BlackLevel{{}, {black}};
    d.whiteLevel = kWhite;
    d.asShotNeutral = std::vector<Rational>{{1, 2}, {1, 1}, {4, 5}};
    d.samples = uniformSamples(d, {raw(0.18 * 0.5, black), raw(0.18, black), raw(0.18 * 0.8, black)});
    return d;
}

// The same light with the neutral written unnormalised, its green 0.42, as
// some converters write it.
DngDescription withUnnormalisedNeutral(DngDescription d) {
    d.asShotNeutral = std::vector<Rational>{{21, 100}, {42, 100}, {336, 1000}};
    return d;
}

// XYZ to camera of a camera whose channels mix (rows sum to different totals).
std::vector<SignedRational> mixingCameraMatrix() {
    const int m[9] = {7034, -804, -1014, -4420, 12564, 2058, -851, 1994, 5758};
    std::vector<SignedRational> matrix;
    for (int v : m) matrix.push_back({v, 10000});
    return matrix;
}

// sRGB encoding of linear 0.18: 1.055 * 0.18^(1/2.4) - 0.055 = 0.4614, x 255.
constexpr int kGrey18 = 118;

struct GreyCase {
    const char* name;
    DngDescription description;
    const char* demosaic;
};

class GreyPatch : public RenderTest, public ::testing::WithParamInterface<GreyCase> {};

TEST_P(GreyPatch, RendersGreyAtItsBrightness) {
    const auto rendering = render(GetParam().description);
    ASSERT_TRUE(rendering.outcome.ok) << rendering.outcome.error;
    ASSERT_TRUE(rendering.picture.has_value());
    EXPECT_EQ(rendering.outcome.summary.demosaic, GetParam().demosaic);
    EXPECT_TRUE(allPixelsNear(*rendering.picture, kGrey18, kGrey18, kGrey18, 1));
}

DngDescription withMatrix(DngDescription d) {
    d.colorMatrix1 = mixingCameraMatrix();
    d.calibrationIlluminant1 = 21;  // D65
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, GreyPatch,
    ::testing::Values(GreyCase{"bayer", underKnownBalance(tests::helpers::bayerDng()), "gbtf-ri"},
                      GreyCase{"bayerWithColourMatrix", withMatrix(underKnownBalance(tests::helpers::bayerDng())),
                               "gbtf-ri"},
                      GreyCase{"xtrans", withMatrix(underKnownBalance(tests::helpers::xtransDng())),
                               "x-trans-directional"},
                      GreyCase{"fourChannels", withMatrix(underKnownBalance(tests::helpers::linearRgbDng())),
                               "none"},
                      GreyCase{"bayerUnnormalisedNeutral",
                               withMatrix(withUnnormalisedNeutral(underKnownBalance(tests::helpers::bayerDng()))),
                               "gbtf-ri"},
                      GreyCase{"fourChannelsUnnormalisedNeutral",
                               withMatrix(withUnnormalisedNeutral(underKnownBalance(tests::helpers::linearRgbDng()))),
                               "none"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(RenderTest, RequestedWhiteBalanceWinsOverTheAsShotOne) {
    DngDescription d = underKnownBalance(tests::helpers::bayerDng());
    d.asShotNeutral = std::vector<Rational>{{1, 1}, {1, 1}, {1, 1}};
    const auto rendering = render(d, std::nullopt, simd_float4{{2.0f, 1.0f, 1.25f, 1.0f}});
    ASSERT_TRUE(rendering.picture.has_value()) << rendering.outcome.error;
    EXPECT_TRUE(allPixelsNear(*rendering.picture, kGrey18, kGrey18, kGrey18, 1));
}

// Whichever multiplier is the smallest, a saturated sample is white: the
// multipliers are scaled so that none darkens its channel.
TEST_F(RenderTest, ClippedHighlightsStayNeutralWhite) {
    DngDescription d = withMatrix(underKnownBalance(tests::helpers::bayerDng()));
    d.samples = uniformSamples(d, {kWhite, kWhite, kWhite});
    for (const simd_float4 balance : {simd_float4{{2, 1, 1.25f, 1}}, simd_float4{{0.8f, 1, 2.2f, 1}},
                                      simd_float4{{1.5f, 1, 0.7f, 0}}}) {
        const auto rendering = render(d, std::nullopt, balance);
        ASSERT_TRUE(rendering.picture.has_value()) << rendering.outcome.error;
        EXPECT_TRUE(allPixelsNear(*rendering.picture, 255, 255, 255, 0)) << balance[0] << " " << balance[2];
    }
}

double srgbCode(double linear) {
    return 255 * (linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055);
}

// A picture whose brightest samples stop between three quarters of the white
// level and it is taken to saturate there (many cameras saturate below the
// level their files name); one that stops lower keeps its exposure.
TEST_F(RenderTest, BrightestSamplesNearTheWhiteLevelBecomeItsWhite) {
    for (const double brightest : {0.9, 0.7}) {
        DngDescription d = tests::helpers::bayerDng();
        d.blackLevel = BlackLevel{{}, {kBlack}};
        d.whiteLevel = kWhite;
        d.asShotNeutral = std::vector<Rational>{{1, 1}, {1, 1}, {1, 1}};
        d.samples = patchSamples(d, {raw(0.18), raw(0.18), raw(0.18)}, 16, 16, 16, 16,
                                 {raw(brightest), raw(brightest), raw(brightest)});
        const auto rendering = render(d);
        ASSERT_TRUE(rendering.picture.has_value()) << rendering.outcome.error;
        const double white = brightest > 0.75 ? brightest : 1.0;
        EXPECT_NEAR(rendering.picture->pixel(24, 24)[1], srgbCode(brightest / white), 1) << brightest;
        EXPECT_NEAR(rendering.picture->pixel(50, 40)[1], srgbCode(0.18 / white), 1) << brightest;
    }
}

TEST_F(RenderTest, RedLightRendersRed) {
    DngDescription d = tests::helpers::bayerDng();
    d.blackLevel = BlackLevel{{}, {kBlack}};
    d.whiteLevel = kWhite;
    d.asShotNeutral = std::vector<Rational>{{1, 1}, {1, 1}, {1, 1}};
    d.samples = uniformSamples(d, {raw(0.18), kBlack, kBlack});
    const auto rendering = render(d);
    ASSERT_TRUE(rendering.picture.has_value()) << rendering.outcome.error;
    EXPECT_TRUE(allPixelsNear(*rendering.picture, kGrey18, 0, 0, 1));
}

// A bright 8 x 8 patch in the sensor's top-left corner on a dark ground.
DngDescription markedCorner(DngDescription d, std::uint16_t tiffOrientation) {
    d.blackLevel = BlackLevel{{}, {kBlack}};
    d.whiteLevel = kWhite;
    d.asShotNeutral = std::vector<Rational>{{1, 1}, {1, 1}, {1, 1}};
    d.orientation = tiffOrientation;
    d.samples = patchSamples(d, {raw(0.01), raw(0.01), raw(0.01)}, 0, 0, 8, 8, {raw(0.8), raw(0.8), raw(0.8)});
    return d;
}

struct OrientationCase {
    const char* name;
    DngDescription description;
    std::uint32_t width, height;
    std::uint32_t markX, markY;  // where the patch's pixel (3, 3) lands
};

class Orientation : public RenderTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(Orientation, TurnsThePictureAndTheMarkedCornerWithIt) {
    const auto& c = GetParam();
    const auto rendering = render(c.description);
    ASSERT_TRUE(rendering.picture.has_value()) << rendering.outcome.error;
    const PngPicture& picture = *rendering.picture;
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    EXPECT_EQ(rendering.outcome.summary.width, c.width);
    EXPECT_EQ(rendering.outcome.summary.height, c.height);
    // The four points 3 pixels in from each corner: only the marked one is bright.
    for (std::uint32_t x : {3u, c.width - 4}) {
        for (std::uint32_t y : {3u, c.height - 4}) {
            const bool marked = x == c.markX && y == c.markY;
            EXPECT_EQ(picture.pixel(x, y)[1] > 128, marked) << "at " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    TiffOrientations, Orientation,
    ::testing::Values(OrientationCase{"upright", markedCorner(tests::helpers::bayerDng(), 1), 64, 48, 3, 3},
                      OrientationCase{"mirrored", markedCorner(tests::helpers::bayerDng(), 2), 64, 48, 60, 3},
                      OrientationCase{"halfTurn", markedCorner(tests::helpers::bayerDng(), 3), 64, 48, 60, 44},
                      OrientationCase{"clockwise", markedCorner(tests::helpers::bayerDng(), 6), 48, 64, 44, 3},
                      OrientationCase{"counterClockwise", markedCorner(tests::helpers::bayerDng(), 8), 48, 64, 3,
                                      60},
                      OrientationCase{"xtransClockwise", markedCorner(tests::helpers::xtransDng(), 6), 48, 64, 44,
                                      3},
                      OrientationCase{"fourChannelsClockwise", markedCorner(tests::helpers::linearRgbDng(), 6), 48,
                                      64, 44, 3}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
