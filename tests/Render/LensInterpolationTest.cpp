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

// With two calibrations the spline is the straight line through k1 * focal:
// at 36.5 mm (-0.04 * 18 + 0.01 * 55) / 2 / 36.5, at 27.25 mm
// (-0.04 * 18 * 0.75 + 0.01 * 55 * 0.25) / 27.25.
TEST_P(DistortionByFocal, FollowsTermTimesFocalAndIsClampedOutside) {
    const auto terms = interpolateDistortion(zoom(), GetParam().focal);
    ASSERT_TRUE(terms.has_value());
    EXPECT_EQ(terms->model, DistortionModel::poly3);
    EXPECT_NEAR(terms->terms[0], GetParam().k1, 1e-7f);
}

INSTANTIATE_TEST_SUITE_P(Focals, DistortionByFocal,
                         ::testing::Values(FocalCase{"halfway", 36.5f, -0.0023287671f},
                                           FocalCase{"quarter", 27.25f, -0.0147706422f},
                                           FocalCase{"atCalibration", 55, 0.01f}, FocalCase{"belowRange", 10, -0.04f},
                                           FocalCase{"aboveRange", 200, 0.01f}),
                         [](const auto& param) { return std::string(param.param.name); });

// Calibrated at 10, 20, 30 and 40 mm with k1 0.1, 0.1, 0.2, 0.1: k1 * focal
// is 1, 2, 6, 4, and between two calibrations the spline's tangents come from
// their neighbours, (y[i+1] - y[i-1]) / 2, or the chord at an end.
TEST(DistortionByFocal, IsAHermiteSplineThroughTheNeighbours) {
    LTLens lens;
    lens.setDistortionCorr(std::vector{distortion(1, 40, {0.1f}), distortion(1, 10, {0.1f}),
                                       distortion(1, 30, {0.2f}), distortion(1, 20, {0.1f})});
    // 25 mm, t = 0.5 from 2 to 6, tangents (6 - 1) / 2 and (4 - 2) / 2:
    // 0.5 * 2 + 0.125 * 2.5 + 0.5 * 6 - 0.125 * 1 = 4.1875.
    EXPECT_NEAR(interpolateDistortion(lens, 25)->terms[0], 4.1875f / 25, 1e-7f);
    // 15 mm, from 1 to 2, tangents the chord 1 (no calibration below 10) and (6 - 1) / 2:
    // 0.5 * 1 + 0.125 * 1 + 0.5 * 2 - 0.125 * 2.5 = 1.3125.
    EXPECT_NEAR(interpolateDistortion(lens, 15)->terms[0], 1.3125f / 15, 1e-7f);
}

TEST(TcaByFocal, ScalesAllButTheFirstTwoTermsByTheFocalLength) {
    const auto linear = interpolateTca(zoom(), 36.5f);
    ASSERT_TRUE(linear.has_value());
    EXPECT_EQ(linear->model, TcaModel::linear);
    EXPECT_NEAR(linear->terms[0], 1.001f, 1e-6f);
    EXPECT_NEAR(linear->terms[1], 0.999f, 1e-6f);

    // vr, vb, cr, cb, br, bb: at 30 mm vr halfway, cr (0.002 * 20 + 0.001 * 40) / 2 / 30.
    LTLensCalibTCAAttr at20, at40;
    at20.setModel(2);
    at20.setFocal(20);
    at20.setTerms(std::vector<float>{1.001f, 0.999f, 0.002f, 0, 0, 0.0004f});
    at40.setModel(2);
    at40.setFocal(40);
    at40.setTerms(std::vector<float>{1.0f, 1.0f, 0.001f, 0, 0, 0.0001f});
    LTLens lens;
    lens.setTcaCorr(std::vector{at20, at40});
    const auto poly3 = interpolateTca(lens, 30);
    ASSERT_TRUE(poly3.has_value());
    EXPECT_NEAR(poly3->terms[0], 1.0005f, 1e-6f);
    EXPECT_NEAR(poly3->terms[2], 0.04f / 30, 1e-8f);
    EXPECT_NEAR(poly3->terms[5], 0.006f / 30, 1e-8f);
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

// A later calibration of the same focal length takes the earlier one's place,
// model and all, as when lensfun reads the lens.
TEST(Interpolation, ALaterCalibrationOfTheSameConditionsReplacesTheEarlier) {
    LTLens lens;
    lens.setDistortionCorr(std::vector{distortion(1, 35, {0.1f}), distortion(2, 50, {0.2f, 0.1f}),
                                       distortion(2, 35, {0.3f, 0.0f})});
    const auto terms = interpolateDistortion(lens, 35);
    ASSERT_TRUE(terms.has_value());
    EXPECT_EQ(terms->model, DistortionModel::poly5);
    EXPECT_FLOAT_EQ(terms->terms[0], 0.3f);

    LTLens vignetted;
    vignetted.setVignettingCorr(std::vector{vignetting(35, 4, 10, -0.1f), vignetting(35, 4, 10, -0.2f)});
    EXPECT_FLOAT_EQ(interpolateVignetting(vignetted, 35, 4, 10)->terms[0], -0.2f);
}

// Calibrated at 18 and 55 mm at f/4 and 1000 m, at f/8 and at 1 m at 18 mm; a
// zoom of 18-55 mm unless given another range.
LTLens vignettedZoom(float minFocal = 18, float maxFocal = 55) {
    LTLens lens;
    lens.setMinFocal(minFocal);
    lens.setMaxFocal(maxFocal);
    lens.setVignettingCorr(std::vector{vignetting(18, 4, 1000, -0.2f), vignetting(55, 4, 1000, -0.4f),
                                       vignetting(18, 8, 1000, -0.3f), vignetting(18, 4, 1, -0.5f)});
    return lens;
}

struct VignettingCase {
    const char* name;
    LTLens lens;
    float focal, aperture, distance;
    float k1;
};

class VignettingByConditions : public ::testing::TestWithParam<VignettingCase> {};

TEST_P(VignettingByConditions, WeighsEveryCalibrationByItsDistance) {
    const auto& c = GetParam();
    const auto terms = interpolateVignetting(c.lens, c.focal, c.aperture, c.distance);
    ASSERT_TRUE(terms.has_value());
    EXPECT_NEAR(terms->terms[0], c.k1, 1e-6f);
}

LTLens twoCalibrations() {
    LTLens lens = vignettedZoom();
    lens.setVignettingCorr(std::vector{vignetting(18, 4, 1000, -0.2f), vignetting(55, 4, 1000, -0.4f)});
    return lens;
}

// Points are (focal scaled to the range, 4 / f-number, 0.1 / distance), each
// calibration weighted by 1 / its distance to the shot^3.5. The expected
// values below that are not hand-worked come from that formula in double
// precision.
INSTANTIATE_TEST_SUITE_P(
    Conditions, VignettingByConditions,
    ::testing::Values(VignettingCase{"exact", vignettedZoom(), 18, 4, 1000, -0.2f},
                      // 0.1 / 900 - 0.1 / 1000 is within 0.0001: that calibration as it is
                      VignettingCase{"withinSameConditions", vignettedZoom(), 18, 4, 900, -0.2f},
                      // A quarter of the range: distances 0.25 and 0.75, weights 128 and 2.7370679.
                      VignettingCase{"quarterOfTheRange", twoCalibrations(), 27.25f, 4, 1000,
                                     (128 * -0.2f + 2.7370679f * -0.4f) / (128 + 2.7370679f)},
                      VignettingCase{"betweenApertures", vignettedZoom(), 18, 5.6f, 1000, -0.3141355506f},
                      VignettingCase{"betweenDistances", vignettedZoom(), 18, 4, 2, -0.3494675170f},
                      // The lens's focal range scales the focal length: 18-55 mm, then 18-92 mm.
                      VignettingCase{"focalRange", vignettedZoom(), 36.5f, 5.6f, 1000, -0.3455353170f},
                      VignettingCase{"widerFocalRange", vignettedZoom(18, 92), 36.5f, 5.6f, 1000, -0.3392226469f},
                      // A record naming no range: that of its calibrations.
                      VignettingCase{"rangeOfTheCalibrations", vignettedZoom(0, 0), 36.5f, 5.6f, 1000, -0.3455353170f},
                      // An unknown distance is the farthest calibrated: 1000 m, not the 1 m record.
                      VignettingCase{"unknownDistance", vignettedZoom(), 18, 4, 0, -0.2f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(VignettingByConditions, NeedsTheApertureAndACalibrationWithinReach) {
    EXPECT_FALSE(interpolateVignetting(vignettedZoom(), 35, 0, 10));
    // f/1.4: 4 / 1.4 - 4 / 4 = 1.86 from the nearest calibration, beyond 1.
    EXPECT_FALSE(interpolateVignetting(vignettedZoom(), 18, 1.4f, 1000));
    EXPECT_TRUE(interpolateVignetting(vignettedZoom(), 18, 2.2f, 1000));
}

} // namespace
