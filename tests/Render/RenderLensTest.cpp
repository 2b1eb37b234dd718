// Lens corrections on the road: the calibrations of a lens record, interpolated
// at the shot's focal length, applied to the picture before it is written.
#include "RenderFixture.h"
#include "SyntheticPictures.h"

#include <Render/LensCorrection.h>

#include <Lenticor/LTArchiveVerification.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace render;
using namespace tests::render;

using tests::helpers::DngDescription;
using tests::helpers::Rational;

constexpr std::uint32_t kWidth = 120, kHeight = 80;
constexpr float kLevel = 0.5f;

// Four-channel DNG data of `picture` scaled to kLevel, white balance neutral.
DngDescription linearDng(const LinearImage& picture) {
    DngDescription d = tests::helpers::linearRgbDng();
    d.width = picture.width;
    d.height = picture.height;
    d.whiteLevel = 65535;
    d.asShotNeutral = std::vector<Rational>{{1, 1}, {1, 1}, {1, 1}};
    d.samples.resize(picture.samples.size());
    for (std::size_t i = 0; i < picture.samples.size(); ++i)
        d.samples[i] = static_cast<std::uint16_t>(std::lround(picture.samples[i] * kLevel * 65535));
    return d;
}

// Mean difference in 8-bit codes between the green of `png` and the straight
// grid at kLevel, away from the edges.
double greenOffStraightGrid(const PngPicture& png) {
    const LinearImage straight = straightGrid(png.width, png.height, 10);
    double sum = 0;
    std::size_t count = 0;
    for (std::uint32_t y = 8; y + 8 < png.height; ++y)
        for (std::uint32_t x = 8; x + 8 < png.width; ++x, ++count) {
            const double linear = straight.pixel(x, y)[1] * kLevel;
            const double wanted = 255 * (linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055);
            sum += std::abs(png.pixel(x, y)[1] - wanted);
        }
    return sum / static_cast<double>(count);
}

LTLensCalibDistortionAttr poly3At(float focal, float k1) {
    LTLensCalibDistortionAttr record;
    record.setModel(1);
    record.setFocal(focal);
    record.setRealFocal(focal);
    record.setTerms(std::vector<float>{k1});
    return record;
}

TEST_F(RenderTest, CorrectsDistortionInterpolatedAtTheShotsFocalLength) {
    // Calibrated at 20 and 40 mm; shot at 30 mm the lens drew with
    // k1 = (-0.1 * 20 - 0.06 * 40) / 2 / 30, interpolated as k1 * focal.
    const DistortionTerms atShot{DistortionModel::poly3, {-2.2f / 30}};
    const DngDescription d = linearDng(distortedGrid(kWidth, kHeight, 10, atShot, {}));
    LensSettings lens;
    lens.lens.setDistortionCorr(std::vector{poly3At(20, -0.1f), poly3At(40, -0.06f)});
    lens.focal = 30;

    const auto plain = render(d);
    ASSERT_TRUE(plain.picture.has_value()) << plain.outcome.error;
    const double uncorrected = greenOffStraightGrid(*plain.picture);

    const auto corrected = render(d, lens);
    ASSERT_TRUE(corrected.picture.has_value()) << corrected.outcome.error;
    EXPECT_TRUE(corrected.outcome.summary.distortionCorrected);
    EXPECT_FALSE(corrected.outcome.summary.tcaCorrected);
    EXPECT_FALSE(corrected.outcome.summary.vignettingCorrected);
    EXPECT_LT(greenOffStraightGrid(*corrected.picture), uncorrected / 4) << "uncorrected " << uncorrected;
}

// A lens calibrated on APS-C (crop factor 1.5) shot on a full-frame camera:
// the calibration's radius 1 covers two thirds of the picture's half height.
TEST_F(RenderTest, CorrectsInTheFrameOfTheSensorTheLensWasCalibratedOn) {
    LTLensFit apsc;
    apsc.cropFactor = 1.5f;
    apsc.aspectRatio = 1.5f;
    const DistortionTerms barrel{DistortionModel::poly3, {-0.03f}};
    const DngDescription d =
        linearDng(distortedGrid(kWidth, kHeight, 10, barrel, {}, LensFrame::forShot(kWidth, kHeight, apsc, 1.0f)));
    LensSettings lens;
    lens.lens.setDistortionCorr(std::vector{poly3At(30, -0.03f)});
    lens.focal = 30;
    lens.fit = apsc;

    const auto plain = render(d);
    ASSERT_TRUE(plain.picture.has_value()) << plain.outcome.error;
    const double uncorrected = greenOffStraightGrid(*plain.picture);

    lens.cameraCropFactor = 1.0f;
    const auto corrected = render(d, lens);
    ASSERT_TRUE(corrected.picture.has_value()) << corrected.outcome.error;
    const double left = greenOffStraightGrid(*corrected.picture);
    EXPECT_LT(left, uncorrected / 4) << "uncorrected " << uncorrected;

    // Without the camera's crop factor the calibration is taken as made on
    // this picture's format, and falls short.
    lens.cameraCropFactor = 0;
    const auto ownFormat = render(d, lens);
    ASSERT_TRUE(ownFormat.picture.has_value()) << ownFormat.outcome.error;
    EXPECT_GT(greenOffStraightGrid(*ownFormat.picture), 2 * left) << "corrected " << left;
}

TEST_F(RenderTest, CorrectsVignettingOnlyWhenTheApertureIsKnown) {
    const VignettingTerms pa{VignettingModel::pa, {-0.4f, 0, 0}};
    LinearImage flat(kWidth, kHeight);
    std::fill(flat.samples.begin(), flat.samples.end(), 1.0f);
    LinearImage vignetted = flat;
    // Darken as the lens did: the inverse of the correction.
    const LensFrame frame = LensFrame::forPicture(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const double r = std::hypot(x - frame.centreX, y - frame.centreY) / frame.vignettingUnit;
            for (int c = 0; c < 3; ++c) vignetted.pixel(x, y)[c] *= vignettingFactor(pa, static_cast<float>(r));
        }
    LTLensCalibVignettingAttr record;
    record.setModel(1);
    record.setFocal(30);
    record.setAperture(4);
    record.setDistance(10);
    record.setTerms(std::vector<float>{-0.4f, 0, 0});
    LensSettings lens;
    lens.lens.setVignettingCorr(std::vector{record});
    lens.focal = 30;
    lens.aperture = 4;

    const auto corrected = render(linearDng(vignetted), lens);
    ASSERT_TRUE(corrected.picture.has_value()) << corrected.outcome.error;
    EXPECT_TRUE(corrected.outcome.summary.vignettingCorrected);
    const PngPicture& png = *corrected.picture;
    EXPECT_NEAR(png.pixel(0, 0)[1], png.pixel(kWidth / 2, kHeight / 2)[1], 1);

    lens.aperture = 0;
    const auto unknownAperture = render(linearDng(vignetted), lens);
    ASSERT_TRUE(unknownAperture.picture.has_value()) << unknownAperture.outcome.error;
    EXPECT_FALSE(unknownAperture.outcome.summary.vignettingCorrected);
    EXPECT_LT(unknownAperture.picture->pixel(0, 0)[1] + 20, unknownAperture.picture->pixel(kWidth / 2, kHeight / 2)[1]);
}

// A damaged calibration never warps the picture: terms that are not finite or
// absurdly large fail the rendering with the kind of correction named, and
// nothing is written.
TEST_F(RenderTest, RefusesCorrectionTermsThatAreNotFiniteOrAbsurd) {
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    LTLensCalibTCAAttr tca;
    tca.setModel(1);
    tca.setFocal(30);
    LTLensCalibVignettingAttr vignetting;
    vignetting.setModel(1);
    vignetting.setFocal(30);
    vignetting.setAperture(4);
    vignetting.setDistance(10);
    const struct {
        const char* kind;
        std::function<void(LTLens&, float)> damage;
    } kinds[] = {
        {"distortion", [](LTLens& lens, float bad) { lens.setDistortionCorr(std::vector{poly3At(30, bad)}); }},
        {"TCA",
         [&](LTLens& lens, float bad) {
             tca.setTerms(std::vector{1.0f, bad});
             lens.setTcaCorr(std::vector{tca});
         }},
        {"vignetting",
         [&](LTLens& lens, float bad) {
             vignetting.setTerms(std::vector{bad});
             lens.setVignettingCorr(std::vector{vignetting});
         }},
    };
    const struct {
        float value;
        const char* shown;
    } values[] = {{nan, "nan"}, {inf, "inf"}, {-inf, "-inf"}, {1e30f, "1e+30"}, {-1001, "-1001"}};
    const DngDescription d = linearDng(straightGrid(kWidth, kHeight, 10));
    for (const auto& kind : kinds)
        for (const auto& value : values) {
            LensSettings lens;
            kind.damage(lens.lens, value.value);
            lens.focal = 30;
            lens.aperture = 4;
            const auto rendered = render(d, lens);
            EXPECT_FALSE(rendered.outcome.ok) << kind.kind << " " << value.shown;
            EXPECT_NE(rendered.outcome.error.find(std::string("the lens's ") + kind.kind + " correction at 30 mm"),
                      std::string::npos)
                << rendered.outcome.error;
            EXPECT_NE(rendered.outcome.error.find(std::string(" is ") + value.shown), std::string::npos)
                << rendered.outcome.error;
            EXPECT_FALSE(std::filesystem::exists(output())) << kind.kind << " " << value.shown;
        }

    // The largest plausible term is still applied.
    LensSettings edge;
    kinds[0].damage(edge.lens, -LTLargestPlausibleTerm);
    edge.focal = 30;
    const auto rendered = render(d, edge);
    EXPECT_TRUE(rendered.outcome.ok) << rendered.outcome.error;
    EXPECT_TRUE(rendered.outcome.summary.distortionCorrected);
}

} // namespace
