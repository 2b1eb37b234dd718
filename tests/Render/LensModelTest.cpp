// lensfun's model formulas against values worked out by hand.
#include <Render/LensModel.h>

#include <gtest/gtest.h>

namespace {

using namespace render;

struct DistortionCase {
    const char* name;
    DistortionTerms model;
    float ru;
    float rd;
};

class DistortionFormula : public ::testing::TestWithParam<DistortionCase> {};

TEST_P(DistortionFormula, GivesTheHandComputedRadius) {
    const auto& c = GetParam();
    EXPECT_NEAR(distortedRadius(c.model, c.ru), c.rd, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Models, DistortionFormula,
    ::testing::Values(
        // 0.5 * (1 - 0.1 + 0.1 * 0.25)
        DistortionCase{"poly3", {DistortionModel::poly3, {0.1f}}, 0.5f, 0.4625f},
        // 0.5 * (1 + 0.1 * 0.25 + 0.01 * 0.0625)
        DistortionCase{"poly5", {DistortionModel::poly5, {0.1f, 0.01f}}, 0.5f, 0.5128125f},
        // 0.8 * (0.01 * 0.512 - 0.02 * 0.64 + 0.03 * 0.8 + 1 - 0.01 + 0.02 - 0.03)
        DistortionCase{"ptlens", {DistortionModel::ptlens, {0.01f, -0.02f, 0.03f}}, 0.8f, 0.797056f},
        // Every model leaves radius 1 where it is: the models are pinned there.
        DistortionCase{"poly3AtOne", {DistortionModel::poly3, {-0.3f}}, 1.0f, 1.0f},
        DistortionCase{"ptlensAtOne", {DistortionModel::ptlens, {0.2f, -0.1f, 0.05f}}, 1.0f, 1.0f},
        DistortionCase{"none", {DistortionModel::none, {0.5f, 0.5f}}, 0.7f, 0.7f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TcaFormula, ScalesRedAndBlueByTheirOwnTerms) {
    const TcaTerms linear{TcaModel::linear, {1.001f, 0.998f}};
    EXPECT_FLOAT_EQ(tcaFactor(linear, TcaChannel::red, 0.9f), 1.001f);
    EXPECT_FLOAT_EQ(tcaFactor(linear, TcaChannel::blue, 0.9f), 0.998f);
    // Terms vr, vb, cr, cb, br, bb. Red: -0.002 * 0.81 + 0.001 * 0.9 + 1.0002.
    const TcaTerms poly3{TcaModel::poly3, {1.0002f, 0.9997f, 0.001f, -0.0005f, -0.002f, 0.003f}};
    EXPECT_NEAR(tcaFactor(poly3, TcaChannel::red, 0.9f), 0.99948f, 1e-6f);
    // Blue: 0.003 * 0.81 - 0.0005 * 0.9 + 0.9997.
    EXPECT_NEAR(tcaFactor(poly3, TcaChannel::blue, 0.9f), 1.00168f, 1e-6f);
}

TEST(VignettingFormula, IsTheEvenPolynomialOfPa) {
    const VignettingTerms pa{VignettingModel::pa, {-0.3f, 0.1f, -0.05f}};
    // 1 - 0.3 * 0.49 + 0.1 * 0.2401 - 0.05 * 0.117649
    EXPECT_NEAR(vignettingFactor(pa, 0.7f), 0.87112755f, 1e-6f);
    EXPECT_FLOAT_EQ(vignettingFactor(pa, 0.0f), 1.0f);
}

// Radii are measured between the outermost pixel centres, as lensfun does:
// 3001 x 2001 pixels span 3000 x 2000.
TEST(LensFrame, OnThePicturesOwnFormatMeasuresFromPixelCentres) {
    for (const auto& [width, height] : {std::pair{3001u, 2001u}, std::pair{2001u, 3001u}}) {
        const LensFrame frame = LensFrame::forPicture(width, height);
        EXPECT_DOUBLE_EQ(frame.centreX, (width - 1) / 2.0);
        EXPECT_DOUBLE_EQ(frame.centreY, (height - 1) / 2.0);
        EXPECT_DOUBLE_EQ(frame.distortionUnit, 1000.0);
        // hypot(3000, 2000) / 2
        EXPECT_NEAR(frame.vignettingUnit, 1802.7756, 1e-4);
    }
}

struct ShotCase {
    const char* name;
    std::uint32_t width, height;
    LTLensFit fit;
    float cameraCropFactor;
    double centreX, centreY, distortionUnit, vignettingUnit;
};

class LensFrameForShot : public ::testing::TestWithParam<ShotCase> {};

TEST_P(LensFrameForShot, ScalesTheCalibrationsSensorToThePicture) {
    const auto& c = GetParam();
    const LensFrame frame = LensFrame::forShot(c.width, c.height, c.fit, c.cameraCropFactor);
    EXPECT_NEAR(frame.centreX, c.centreX, 1e-4);
    EXPECT_NEAR(frame.centreY, c.centreY, 1e-4);
    EXPECT_NEAR(frame.distortionUnit, c.distortionUnit, 1e-3);
    EXPECT_NEAR(frame.vignettingUnit, c.vignettingUnit, 1e-3);
}

LTLensFit sensor(float cropFactor, float aspectRatio, float centreX = 0, float centreY = 0) {
    LTLensFit fit;
    fit.cropFactor = cropFactor;
    fit.aspectRatio = aspectRatio;
    fit.centreX = centreX;
    fit.centreY = centreY;
    return fit;
}

// A 3001 x 2001 picture spans 3000 x 2000: half its shorter side is 1000
// pixels, half its diagonal 1802.7756 (= 1000 * sqrt(1.5^2 + 1)).
INSTANTIATE_TEST_SUITE_P(
    Sensors, LensFrameForShot,
    ::testing::Values(
        ShotCase{"sameSensor", 3001, 2001, sensor(1.5f, 1.5f), 1.5f, 1500, 1000, 1000, 1802.7756},
        // lensfun's 3:2 when the calibration names no aspect ratio
        ShotCase{"aspectUnknown", 3001, 2001, sensor(1.5f, 0), 1.5f, 1500, 1000, 1000, 1802.7756},
        // A full-frame camera sees 1.5 times the APS-C calibration's field:
        // radius 1 is 1000 / 1.5 pixels.
        ShotCase{"largerCamera", 3001, 2001, sensor(1.5f, 1.5f), 1.0f, 1500, 1000, 666.6667, 1201.8504},
        // A 4:3 calibration of the same diagonal: half its shorter side is
        // 1802.7756 / sqrt((4/3)^2 + 1) = 1081.6654 pixels, its half diagonal the picture's.
        ShotCase{"fourThirdsCalibration", 3001, 2001, sensor(2.0f, 4.0f / 3), 2.0f, 1500, 1000, 1081.6654, 1802.7756},
        // Without the camera's crop factor the calibration is taken to be made on the picture's format.
        ShotCase{"cameraUnknown", 3001, 2001, sensor(2.0f, 4.0f / 3), 0, 1500, 1000, 1000, 1802.7756},
        ShotCase{"calibrationUnknown", 3001, 2001, sensor(0, 4.0f / 3), 2.0f, 1500, 1000, 1000, 1802.7756},
        // The centre moves by its offset in half the shorter side.
        ShotCase{"centreOffset", 3001, 2001, sensor(1.5f, 1.5f, 0.1f, -0.05f), 1.5f, 1600, 950, 1000, 1802.7756},
        ShotCase{"portrait", 2001, 3001, sensor(1.5f, 1.5f, 0.1f, -0.05f), 1.0f, 1100, 1450, 666.6667, 1201.8504}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
