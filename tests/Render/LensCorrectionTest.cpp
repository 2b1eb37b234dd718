// Distortion, TCA and vignetting corrections on pictures of known content.
#include "SyntheticPictures.h"

#include <Render/LensCorrection.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace render;

using tests::render::distortedGrid;
using tests::render::meanDifference;
using tests::render::straightGrid;

constexpr std::uint32_t kWidth = 240, kHeight = 160;
constexpr double kSpacing = 20;
// Corrected corners sample beyond the drawn picture; compare inside.
constexpr std::uint32_t kBorder = 12;

struct GridCase {
    const char* name;
    DistortionTerms distortion;
    TcaTerms tca;
};

class GridCorrection : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridCorrection, BringsTheGridLinesBackStraight) {
    const auto& c = GetParam();
    const LinearImage drawn = distortedGrid(kWidth, kHeight, kSpacing, c.distortion, c.tca);
    const LinearImage straight = straightGrid(kWidth, kHeight, kSpacing);
    // The lens visibly bent the grid, else the test shows nothing.
    const double bent = meanDifference(drawn, straight, kBorder);
    ASSERT_GT(bent, 0.05);

    // What remains is the blur of resampling thin lines.
    const LinearImage corrected = correctGeometry(drawn, c.distortion, c.tca);
    const double left = meanDifference(corrected, straight, kBorder);
    EXPECT_LT(left, 0.02);
    EXPECT_LT(left, bent / 5) << "bent " << bent;

    // A vertical line two spacings right of the centre sits at its column on
    // every row: the brightest pixel of the row near it is that column.
    const auto lineColumn = static_cast<std::uint32_t>((kWidth - 1) / 2.0 + 2 * kSpacing + 0.5);
    for (std::uint32_t y = kBorder; y + kBorder < kHeight; y += 7) {
        const double offset = std::fmod(std::abs(y - (kHeight - 1) / 2.0), kSpacing);
        if (std::min(offset, kSpacing - offset) < 4) continue;  // crossing a horizontal line
        std::uint32_t brightest = lineColumn - 5;
        for (std::uint32_t x = lineColumn - 5; x <= lineColumn + 5; ++x)
            if (corrected.pixel(x, y)[1] > corrected.pixel(brightest, y)[1]) brightest = x;
        EXPECT_NEAR(brightest, lineColumn, 1) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, GridCorrection,
    ::testing::Values(GridCase{"poly3Barrel", {DistortionModel::poly3, {-0.08f}}, {}},
                      GridCase{"poly5Pincushion", {DistortionModel::poly5, {0.05f, 0.01f}}, {}},
                      GridCase{"ptlens", {DistortionModel::ptlens, {0.02f, -0.07f, 0.03f}}, {}},
                      GridCase{"linearTcaAlone", {}, {TcaModel::linear, {1.02f, 0.98f}}},
                      GridCase{"poly3TcaOnBarrel",
                               {DistortionModel::poly3, {-0.05f}},
                               {TcaModel::poly3, {1.0f, 1.0f, 0.01f, -0.01f, 0.01f, -0.005f}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(GridCorrection, TcaMovesRedAndBlueOnlyAndInOppositeDirections) {
    const TcaTerms tca{TcaModel::linear, {1.02f, 0.98f}};
    const LinearImage drawn = distortedGrid(kWidth, kHeight, kSpacing, {}, tca);
    const LinearImage corrected = correctGeometry(drawn, std::nullopt, tca);
    const LinearImage straight = straightGrid(kWidth, kHeight, kSpacing);
    for (std::uint32_t y = kBorder; y + kBorder < kHeight; ++y)
        for (std::uint32_t x = kBorder; x + kBorder < kWidth; ++x) {
            EXPECT_FLOAT_EQ(corrected.pixel(x, y)[1], drawn.pixel(x, y)[1]);
            for (int c : {0, 2}) ASSERT_NEAR(corrected.pixel(x, y)[c], straight.pixel(x, y)[c], 0.2f) << x << "," << y;
        }
}

TEST(Vignetting, DividesByThePolynomialOfTheRadiusToTheCorner) {
    // 401 x 201: centre (200, 100); radius 1 is half the diagonal between the
    // outermost pixel centres, hypot(400, 200) / 2, so the corners lie at 1.
    LinearImage flat(401, 201);
    std::fill(flat.samples.begin(), flat.samples.end(), 0.5f);
    correctVignetting(flat, VignettingTerms{VignettingModel::pa, {-0.5f, 0, 0}});
    EXPECT_FLOAT_EQ(flat.pixel(200, 100)[0], 0.5f);
    EXPECT_NEAR(flat.pixel(0, 0)[1], 0.5 / (1 - 0.5), 1e-5);
    // Edge midpoint: r^2 = 200^2 / (200^2 + 100^2) = 0.8.
    EXPECT_NEAR(flat.pixel(400, 100)[2], 0.5 / (1 - 0.5 * 0.8), 1e-5);

    // On a full-frame camera a calibration made at crop factor 2 on the same
    // 2:1 format reaches r = 1 halfway to the corner.
    LTLensFit fit;
    fit.cropFactor = 2;
    fit.aspectRatio = 2;
    std::fill(flat.samples.begin(), flat.samples.end(), 0.5f);
    correctVignetting(flat, VignettingTerms{VignettingModel::pa, {-0.5f, 0, 0}}, LensFrame::forShot(401, 201, fit, 1));
    EXPECT_NEAR(flat.pixel(100, 50)[1], 0.5 / (1 - 0.5), 1e-5);
}

} // namespace
