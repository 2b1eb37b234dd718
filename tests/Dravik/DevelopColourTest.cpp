// White balance, levels and camera matrices of DNG files.

#include "DevelopFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tests::helpers;
using tests::dravik::developDng;

using CamXyz = std::array<std::array<float, 3>, 4>;

// Lanes are compared within a few units in the last place, because the values come from rational
// tags and divisions.
void expectLanes(simd_float4 actual, std::array<float, 4> expected) {
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(actual[i], expected[i]) << "lane " << i;
}

// xyzCam x camXYZ, which is the 3 x 3 identity when xyzCam is camXYZ's pseudoinverse.
void expectLeftInverse(const std::array<std::array<float, 4>, 3>& xyzCam, const CamXyz& camXyz) {
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            double sum = 0;
            // Summing in double keeps the check's own rounding out, leaving only the float error
            // of the two matrices to fit within 1e-5.
            for (std::size_t k = 0; k < 4; ++k) sum += double{xyzCam[i][k]} * double{camXyz[k][j]};
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-5) << "entry " << i << "," << j;
        }
}

// A plausible camera matrix, in ten-thousandths.
const std::array<std::int32_t, 9> kCameraMatrix = {7034, -1804, -1014, -4420, 12564, 2058, -851, 1994, 5758};

std::vector<SignedRational> matrixTag(const std::array<std::int32_t, 9>& entries) {
    std::vector<SignedRational> tag;
    // Each entry becomes a fraction over 10000, so 7034 is stored as 0.7034.
    for (std::int32_t entry : entries) tag.push_back({entry, 10000});
    return tag;
}

DngDescription withCameraMatrix(const std::array<std::int32_t, 9>& entries) {
    DngDescription d = bayerDng();
    d.colorMatrix1 = matrixTag(entries);
    d.calibrationIlluminant1 = 21; // D65
    return d;
}

struct NeutralCase {
    const char* name;
    std::vector<Rational> asShotNeutral;
    std::array<float, 4> whiteBalance;
};

class DngWhiteBalance : public testing::TestWithParam<NeutralCase> {};

// Red and blue are the reciprocals of the neutral; both green lanes keep its green value.
TEST_P(DngWhiteBalance, ComesFromTheAsShotNeutral) {
    DngDescription d = bayerDng();
    d.asShotNeutral = GetParam().asShotNeutral;
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    expectLanes(develop.whiteBalance(), GetParam().whiteBalance);
}

// Red is 1 / (1/2) = 2 and blue 1 / (4/5) = 1.25 in both cases. The second case shows that green
// is neither inverted nor normalised: 9/10 arrives as 0.9, and red and blue are not rescaled to
// it.
INSTANTIATE_TEST_SUITE_P(Neutrals, DngWhiteBalance,
                         testing::Values(NeutralCase{"UnitGreen", {{1, 2}, {1, 1}, {4, 5}}, {2, 1, 1.25f, 1}},
                                         NeutralCase{"DimGreen", {{1, 2}, {9, 10}, {4, 5}}, {2, 0.9f, 1.25f, 0.9f}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct BaselineCase {
    const char* name;
    // An empty optional leaves the tag out of the file.
    std::optional<SignedRational> tag;
    float baselineExposure;
};

class BaselineExposure : public testing::TestWithParam<BaselineCase> {};

// A negative exposure of -1/2 is raised to 0, the same result as no tag; 35/100 passes through.
TEST_P(BaselineExposure, IsNeverNegative) {
    DngDescription d = bayerDng();
    d.baselineExposure = GetParam().tag;
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    EXPECT_FLOAT_EQ(develop.baselineExposure(), GetParam().baselineExposure);
}

INSTANTIATE_TEST_SUITE_P(Tags, BaselineExposure,
                         testing::Values(BaselineCase{"Absent", std::nullopt, 0},
                                         BaselineCase{"Negative", SignedRational{-1, 2}, 0},
                                         BaselineCase{"Positive", SignedRational{35, 100}, 0.35f}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct BlackCase {
    const char* name;
    // A pointer to the function that builds the file, so each case starts from a fresh
    // description.
    DngDescription (*description)();
    std::optional<BlackLevel> blackLevel;
    std::array<std::uint16_t, 4> cblack; // channels R, G, B, second G
    std::uint32_t white;
};

class BlackAndWhite : public testing::TestWithParam<BlackCase> {};

// The common black is the smallest channel black, and the white level is lowered by that amount:
// 16383 - 512 = 15871 for a single black, 16383 - 256 = 16127 for the pattern. Code that uses
// white() must therefore take it as a range above black, not as a raw sample value.
TEST_P(BlackAndWhite, ChannelBlacksAndTheWhiteAboveTheCommonBlack) {
    const BlackCase& param = GetParam();
    DngDescription d = param.description();
    d.blackLevel = param.blackLevel;
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(develop.cblack()[c], param.cblack[c]) << "channel " << c;
    EXPECT_EQ(develop.white(), param.white);
}

DngDescription bggrDng() {
    DngDescription d = bayerDng();
    // The cells are colour codes read row by row: 2 is blue, 1 green, 0 red.
    d.cfa = CfaPattern{2, 2, {2, 1, 1, 0}};
    return d;
}

// Four different values make a swap of any two channels visible. On RGGB the third cell, 262, is
// the second green and so lands in channel 3, while 258 is blue and lands in channel 2.
const BlackLevel kTwoByTwoBlacks{std::pair<std::uint16_t, std::uint16_t>{2, 2}, {256, 260, 262, 258}};

// The pattern cells are read row by row: R, G, G, B on RGGB, whose second-row
// green is channel 3; B, G, G, R on BGGR, whose first-row green the decoder
// numbers 3. The white level is 16383 throughout.
INSTANTIATE_TEST_SUITE_P(
    Files, BlackAndWhite,
    testing::Values(BlackCase{"NoBlack", bayerDng, std::nullopt, {0, 0, 0, 0}, 16383},
                    BlackCase{"SingleBlack", bayerDng, BlackLevel{{}, {512}}, {512, 512, 512, 512}, 15871},
                    BlackCase{"RggbRepeatPattern", bayerDng, kTwoByTwoBlacks, {256, 260, 258, 262}, 16127},
                    BlackCase{"BggrRepeatPattern", bggrDng, kTwoByTwoBlacks, {258, 262, 256, 260}, 16127},
                    BlackCase{"Monochrome", monochromeDng, BlackLevel{{}, {100}}, {100, 100, 100, 100}, 16283},
                    // Demosaiced data keeps no channel blacks.
                    BlackCase{"LinearRgb", linearRgbDng, BlackLevel{{}, {100}}, {0, 0, 0, 0}, 16283}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ScaleMul, TakesTheWhiteLevelToTheSixteenBitRange) {
    DngDescription d = bayerDng();
    // A black of 383 leaves a range of 16383 - 383 = 16000, which gives the divisor below.
    d.blackLevel = BlackLevel{{}, {383}};
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    // Without a colour matrix the decoder's daylight multipliers are all 1.
    const float unit = 65535.0f / 16000.0f;
    expectLanes(develop.scaleMul(), {unit, unit, unit, unit});
}

TEST(ScaleMul, IsNormalisedToTheSmallestDaylightMultiplier) {
    DngDescription d = withCameraMatrix(kCameraMatrix);
    d.blackLevel = BlackLevel{{}, {383}};
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    const simd_float4 scale = develop.scaleMul();
    const float smallest = std::min({scale[0], scale[1], scale[2], scale[3]});
    // The channel with the smallest multiplier maps the white level exactly to 65535; the others
    // are scaled up from there, so none falls short of the full range.
    EXPECT_FLOAT_EQ(smallest, 65535.0f / 16000.0f);
    // At least one channel must be over 1% higher, which shows that the matrix had an effect at
    // all. The fourth lane is left out as it only repeats green.
    EXPECT_GT(std::max({scale[0], scale[1], scale[2]}), smallest * 1.01f);
    EXPECT_FLOAT_EQ(scale[3], scale[1]); // a three-colour camera's second green
}

TEST(CameraMatrix, OfAnUnknownCameraComesFromColorMatrix1) {
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, withCameraMatrix(kCameraMatrix)), nullptr);
    const CamXyz camXyz = develop.camXYZ();
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t col = 0; col < 3; ++col)
            EXPECT_FLOAT_EQ(camXyz[row][col], static_cast<float>(kCameraMatrix[row * 3 + col]) / 10000.0f)
                << "entry " << row << "," << col;
    // A three-colour camera has no fourth row in the tag, so it stays zero and adds nothing to the
    // pseudoinverse check.
    EXPECT_EQ(camXyz[3], (std::array<float, 3>{0, 0, 0}));
    expectLeftInverse(develop.xyzCam(), camXyz);
}

TEST(CameraMatrix, StaysEmptyWhenColorMatrix1HasAZeroInItsFirstRow) {
    std::array<std::int32_t, 9> incomplete = kCameraMatrix;
    // One zero in the first row is enough for the whole matrix to be passed over, not just that
    // entry.
    incomplete[1] = 0;
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, withCameraMatrix(incomplete)), nullptr);
    EXPECT_EQ(develop.camXYZ(), CamXyz{});
    // Inverting a zero matrix divides by zero, so xyzCam holds no usable numbers here. Code that
    // needs it should first see whether camXYZ is empty.
    EXPECT_FALSE(std::isfinite(develop.xyzCam()[0][0])); // the pseudoinverse of zero
}

TEST(ColorMatrix, TakesCameraWhiteToOutputWhite) {
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, withCameraMatrix(kCameraMatrix)), nullptr);
    const simd_float3x3 matrix = develop.colorMatrix();
    for (std::size_t c = 0; c < 3; ++c) {
        // Each column holds the weights of the camera channels for one output channel. A sum of 1
        // means equal camera values come out equal, so white stays neutral.
        EXPECT_NEAR(matrix[c][0] + matrix[c][1] + matrix[c][2], 1.0f, 1e-5f) << "column " << c;
        // With a fourth weight other than 0 the three summed above would not be the whole sum.
        EXPECT_EQ(matrix[c][3], 0.0f);
    }
}

TEST(LoadAuxiliary, RestoresTheFilesWhiteBalanceAndCameraMatrix) {
    DngDescription d = withCameraMatrix(kCameraMatrix);
    d.asShotNeutral = std::vector<Rational>{{1, 2}, {1, 1}, {4, 5}};
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    const simd_float4 fileBalance = develop.whiteBalance();
    const CamXyz fileMatrix = develop.camXYZ();

    develop.updateWhiteBalance(simd_float4{{1.5f, 1, 1.75f, 1}});
    const float replacement[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    develop.updateConversionMatrixWithCam2XYZ(replacement);
    // Confirms that the override took hold; otherwise the restored values below would prove
    // nothing.
    expectLanes(develop.whiteBalance(), {1.5f, 1, 1.75f, 1});

    // Both overrides are dropped together, so a caller who wants to keep one must set it again
    // afterwards.
    develop.loadAuxiliary();
    EXPECT_EQ(develop.whiteBalance(), fileBalance);
    EXPECT_EQ(develop.camXYZ(), fileMatrix);
}

// After cleanup there are no file values to go back to, so the call must leave the balance set by
// hand as it is and not reset it. Setting a balance still works at that point.
TEST(LoadAuxiliary, DoesNothingAfterCleanup) {
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, bayerDng()), nullptr);
    develop.cleanup();
    develop.updateWhiteBalance(simd_float4{{1.5f, 1, 1.75f, 1}});
    develop.loadAuxiliary();
    expectLanes(develop.whiteBalance(), {1.5f, 1, 1.75f, 1});
}

TEST(UpdateConversionMatrix, ReplacesCamXyzAndItsPseudoinverseOnly) {
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, withCameraMatrix(kCameraMatrix)), nullptr);
    const simd_float3x3 colorMatrix = develop.colorMatrix();

    const float identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    develop.updateConversionMatrixWithCam2XYZ(identity);
    EXPECT_EQ(develop.camXYZ(), (CamXyz{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}));
    // Exact comparison works here because the inversion meets only zeros and ones, which cause no
    // rounding.
    EXPECT_EQ(develop.xyzCam(), (std::array<std::array<float, 4>, 3>{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}));

    // A filled fourth row makes this a true 4 x 3 case. The pseudoinverse then undoes the matrix
    // only when applied from the left, which is the product expectLeftInverse checks.
    const float skewed[4][3] = {{0.7f, -0.2f, -0.1f}, {-0.4f, 1.25f, 0.2f}, {-0.1f, 0.2f, 0.6f}, {0.3f, 0.5f, 0.1f}};
    develop.updateConversionMatrixWithCam2XYZ(skewed);
    const CamXyz camXyz = develop.camXYZ();
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t col = 0; col < 3; ++col) EXPECT_EQ(camXyz[row][col], skewed[row][col]);
    expectLeftInverse(develop.xyzCam(), camXyz);
    // The output colour matrix keeps the file's values, so replacing the camera matrix does not
    // change the conversion to output colours.
    EXPECT_EQ(develop.colorMatrix(), colorMatrix);
}

} // namespace
