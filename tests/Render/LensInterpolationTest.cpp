// Calibrations of a lens record interpolated at the shooting conditions.
#include <Render/LensInterpolation.h>

#include <gtest/gtest.h>

namespace {

using namespace render;

LTLensCalibDistortionAttr distortion(std::int32_t model, float focal, std::vector<float> terms) {
    LTLensCalibDistortionAttr record;
    record.setModel(model);
    record.setFocal(focal);
    record.setRealFocal(focal);
    record.setTerms(std::move(terms));
    return record;
}

LTLensCalibVignettingAttr vignetting(float focal, float aperture, float distance, float k1) {
    LTLensCalibVignettingAttr record;
    record.setModel(1);
    record.setFocal(focal);
    record.setAperture(aperture);
    record.setDistance(distance);
    record.setTerms(std::vector<float>{k1, 0, 0});
    return record;
}

// A zoom calibrated at 18 and 55 mm, listed out of order, with a record of a
// second model that must not take part.
LTLens zoom() {
    LTLens lens;
    lens.setDistortionCorr(std::vector{distortion(1, 55, {0.01f}), distortion(1, 18, {-0.04f}),
                                       distortion(3, 35, {0.5f, 0.5f, 0.5f})});
    LTLensCalibTCAAttr tca18, tca55;
    tca18.setModel(1);
    tca18.setFocal(18);
    tca18.setTerms(std::vector<float>{1.002f, 0.998f});
    tca55.setModel(1);
    tca55.setFocal(55);
    tca55.setTerms(std::vector<float>{1.0f, 1.0f});
    lens.setTcaCorr(std::vector{tca18, tca55});
    return lens;
}

struct FocalCase {
    const char* name;
    float focal;
    float k1;
};

class DistortionByFocal : public ::testing::TestWithParam<FocalCase> {};

TEST_P(DistortionByFocal, IsLinearBetweenTheNearestAndClampedOutside) {
    const auto terms = interpolateDistortion(zoom(), GetParam().focal);
    ASSERT_TRUE(terms.has_value());
    EXPECT_EQ(terms->model, DistortionModel::poly3);
    EXPECT_NEAR(terms->terms[0], GetParam().k1, 1e-7f);
}

INSTANTIATE_TEST_SUITE_P(Focals, DistortionByFocal,
                         ::testing::Values(FocalCase{"halfway", 36.5f, -0.015f}, FocalCase{"quarter", 27.25f, -0.0275f},
                                           FocalCase{"atCalibration", 55, 0.01f}, FocalCase{"belowRange", 10, -0.04f},
                                           FocalCase{"aboveRange", 200, 0.01f}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TcaByFocal, InterpolatesEveryTerm) {
    const auto terms = interpolateTca(zoom(), 36.5f);
    ASSERT_TRUE(terms.has_value());
    EXPECT_EQ(terms->model, TcaModel::linear);
    EXPECT_NEAR(terms->terms[0], 1.001f, 1e-6f);
    EXPECT_NEAR(terms->terms[1], 0.999f, 1e-6f);
}

TEST(Interpolation, GivesNothingWithoutUsableCalibrationsOrFocalLength) {
    LTLens bare;
    EXPECT_FALSE(interpolateDistortion(bare, 35));
    EXPECT_FALSE(interpolateTca(bare, 35));
    EXPECT_FALSE(interpolateVignetting(bare, 35, 4, 10));
    EXPECT_FALSE(interpolateDistortion(zoom(), 0));  // focal length unknown

    LTLens unknownModel;
    unknownModel.setDistortionCorr(std::vector{distortion(7, 35, {0.1f})});
    EXPECT_FALSE(interpolateDistortion(unknownModel, 35));

    // Records of model none are passed over, not taken as the lens's model.
    LTLens noneFirst;
    noneFirst.setDistortionCorr(std::vector{distortion(0, 20, {}), distortion(2, 35, {0.1f, 0.2f})});
    const auto terms = interpolateDistortion(noneFirst, 20);
    ASSERT_TRUE(terms.has_value());
    EXPECT_EQ(terms->model, DistortionModel::poly5);
    EXPECT_FLOAT_EQ(terms->terms[1], 0.2f);
}

// Calibrated at 18 and 55 mm, f/4 and f/8, 1 m and 1000 m; k1 encodes the point.
LTLens vignettedZoom() {
    LTLens lens;
    std::vector<LTLensCalibVignettingAttr> records;
    for (float focal : {18.0f, 55.0f})
        for (float aperture : {4.0f, 8.0f})
            for (float distance : {1.0f, 1000.0f})
                records.push_back(vignetting(focal, aperture, distance,
                                             -(focal / 100 + aperture / 1000 + (distance > 1 ? 0.0001f : 0.0f))));
    lens.setVignettingCorr(records);
    return lens;
}

struct VignettingCase {
    const char* name;
    float focal, aperture, distance;
    float k1;
};

class VignettingByConditions : public ::testing::TestWithParam<VignettingCase> {};

TEST_P(VignettingByConditions, InterpolatesFocalThenApertureThenDistance) {
    const auto& c = GetParam();
    const auto terms = interpolateVignetting(vignettedZoom(), c.focal, c.aperture, c.distance);
    ASSERT_TRUE(terms.has_value());
    EXPECT_NEAR(terms->terms[0], c.k1, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, VignettingByConditions,
    ::testing::Values(VignettingCase{"exact", 18, 4, 1, -0.184f},
                      // halfway in focal (0.365) and aperture (0.006), at the far distance
                      VignettingCase{"halfwayFarthest", 36.5f, 6, 1000, -0.3711f},
                      // an unknown distance takes the farthest calibration
                      VignettingCase{"unknownDistance", 55, 8, 0, -0.5581f},
                      // beyond every range: the nearest corner of the table
                      VignettingCase{"clamped", 100, 22, 5000, -0.5581f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(VignettingByConditions, NeedsTheAperture) { EXPECT_FALSE(interpolateVignetting(vignettedZoom(), 35, 0, 10)); }

} // namespace
