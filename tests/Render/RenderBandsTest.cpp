// The rendering works band by band on several threads: whatever the number of
// threads, the bands, the orientation and the PNG compression, the picture is
// the one the whole-picture corrections give, and with the same settings the
// file is the same byte for byte.
#include "RenderFixture.h"
#include "SyntheticPictures.h"

#include <Render/LensCorrection.h>

#include <FileBytes.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace render;
using namespace tests::render;

using tests::helpers::DngDescription;
using tests::helpers::Rational;

// Tall enough for many bands, large enough for a PNG of several pieces.
constexpr std::uint32_t kWidth = 700, kHeight = 520;

// A picture with detail everywhere: a grid over gradients that differ per channel.
LinearImage detailedPicture() {
    LinearImage picture(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const float grid = gridValue(x, y, kWidth / 2.0, kHeight / 2.0, 23);
            float* p = picture.pixel(x, y);
            p[0] = 0.1f + 0.5f * grid + 0.3f * static_cast<float>(x) / kWidth;
            p[1] = 0.1f + 0.5f * grid + 0.3f * static_cast<float>(y) / kHeight;
            p[2] = 0.1f + 0.5f * grid + 0.15f * static_cast<float>(x + y) / (kWidth + kHeight);
        }
    // One saturated pixel: the picture reaches the white level, which the
    // rendering then keeps.
    std::fill_n(picture.pixel(0, 0), 3, 1.0f);
    return picture;
}

DngDescription linearDng(const LinearImage& picture, std::uint16_t orientation) {
    DngDescription d = tests::helpers::linearRgbDng();
    d.width = picture.width;
    d.height = picture.height;
    d.whiteLevel = 65535;
    d.orientation = orientation;
    d.asShotNeutral = std::vector<Rational>{{1, 1}, {1, 1}, {1, 1}};
    d.samples.resize(picture.samples.size());
    for (std::size_t i = 0; i < picture.samples.size(); ++i)
        d.samples[i] = static_cast<std::uint16_t>(std::lround(picture.samples[i] * 65535));
    return d;
}

// A moustache lens: barrel in the middle, pincushion towards the corners, so
// strong that rows fold back on themselves near the edges (the rows a band
// reads are not bounded by its first and last), with TCA and vignetting.
LensSettings moustacheLens() {
    LTLensCalibDistortionAttr distortion;
    distortion.setModel(2);  // poly5
    distortion.setFocal(30);
    distortion.setRealFocal(30);
    distortion.setTerms(std::vector<float>{0.6f, -0.9f});
    LTLensCalibTCAAttr tca;
    tca.setModel(2);  // poly3: vr, vb, cr, cb, br, bb
    tca.setFocal(30);
    tca.setTerms(std::vector<float>{1.002f, 0.997f, 0.001f, -0.002f, 0.0005f, 0.001f});
    LTLensCalibVignettingAttr vignetting;
    vignetting.setModel(1);
    vignetting.setFocal(30);
    vignetting.setAperture(4);
    vignetting.setDistance(10);
    vignetting.setTerms(std::vector<float>{-0.3f, 0.05f, -0.01f});
    LensSettings lens;
    lens.lens.setDistortionCorr(std::vector{distortion});
    lens.lens.setTcaCorr(std::vector{tca});
    lens.lens.setVignettingCorr(std::vector{vignetting});
    lens.focal = 30;
    lens.aperture = 4;
    return lens;
}

// The whole picture corrected at once through the same models, in 8-bit sRGB.
std::vector<std::uint8_t> wholePictureExpectation(const LinearImage& shot, const simd_float3x3& matrix) {
    LinearImage picture = shot;
    for (std::size_t i = 0; i < picture.samples.size(); i += 3) {
        float* p = picture.samples.data() + i;
        const float camera[3] = {p[0], p[1], p[2]};
        for (std::size_t c = 0; c < 3; ++c) p[c] = matrix[c][0] * camera[0] + matrix[c][1] * camera[1] + matrix[c][2] * camera[2];
    }
    correctVignetting(picture, VignettingTerms{VignettingModel::pa, {-0.3f, 0.05f, -0.01f}});
    picture = correctGeometry(picture, DistortionTerms{DistortionModel::poly5, {0.6f, -0.9f}},
                              TcaTerms{TcaModel::poly3, {1.002f, 0.997f, 0.001f, -0.002f, 0.0005f, 0.001f}});
    std::vector<std::uint8_t> bytes(picture.samples.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const double v = std::clamp(static_cast<double>(picture.samples[i]), 0.0, 1.0);
        bytes[i] = static_cast<std::uint8_t>(std::lround(255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055)));
    }
    return bytes;
}

class RenderBands : public RenderTest {
protected:
    // Renders `description` with the moustache lens on `threads` threads.
    RenderOutcome renderOn(const DngDescription& description, unsigned threads, const std::filesystem::path& png,
                           simd_float3x3* matrix = nullptr, PngCompression compression = PngCompression::none) {
        DVKRawDevelop develop;
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(tests::helpers::writeDng(description));
        if (!develop.setupWithRawData(bytes)) return RenderOutcome{false, "the decoder refused the fixture", {}};
        RenderRequest request;
        request.develop = &develop;
        request.sensor = develop.unpack();
        request.whiteBalance = develop.whiteBalance();
        request.lens = moustacheLens();
        request.threads = threads;
        request.output.pngCompression = compression;
        request.look = Look::plain;
        request.autoscale = false;  // compared with the whole picture corrected at its own scale
        if (matrix != nullptr) *matrix = develop.colorMatrix();
        return renderToPng(request, png.string());
    }
};

TEST_F(RenderBands, FoldingLensMapIsCorrectedLikeTheWholePicture) {
    // The map must fold for this test to reach the rendering's second look at a band.
    const LensGeometry geometry(kWidth, kHeight, DistortionTerms{DistortionModel::poly5, {0.6f, -0.9f}}, std::nullopt);
    bool folds = false;
    for (std::uint32_t y = 1; y < 64 && !folds; ++y) folds = geometry.sourcesOf(0, y).y[1] < geometry.sourcesOf(0, y - 1).y[1];
    ASSERT_TRUE(folds);

    const LinearImage shot = detailedPicture();
    simd_float3x3 matrix{};
    const RenderOutcome outcome = renderOn(linearDng(shot, 1), 3, output(), &matrix);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(outcome.summary.distortionCorrected && outcome.summary.tcaCorrected && outcome.summary.vignettingCorrected);
    const auto png = readPng(output());
    ASSERT_TRUE(png.has_value());
    ASSERT_EQ(png->width, kWidth);
    ASSERT_EQ(png->height, kHeight);

    const std::vector<std::uint8_t> expected = wholePictureExpectation(shot, matrix);
    int worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(png->samples[i] - expected[i]));
    EXPECT_LE(worst, 1);
}

TEST_F(RenderBands, ConcurrentBandsAndOrientationsGiveTheSamePicture) {
    const LinearImage shot = detailedPicture();
    ASSERT_TRUE(renderOn(linearDng(shot, 1), 1, output()).ok);
    const auto upright = readPng(output());
    ASSERT_TRUE(upright.has_value());
    const std::vector<std::uint8_t> oneThread = tests::helpers::readFileBytes(output());

    for (const unsigned threads : {2u, 5u}) {
        const auto path = directory().path() / ("threads" + std::to_string(threads) + ".png");
        ASSERT_TRUE(renderOn(linearDng(shot, 1), threads, path).ok);
        EXPECT_EQ(tests::helpers::readFileBytes(path), oneThread) << threads << " threads";
    }

    // Compressed, the file is smaller and the picture the same.
    const auto compressedPath = directory().path() / "compressed.png";
    ASSERT_TRUE(renderOn(linearDng(shot, 1), 3, compressedPath, nullptr, PngCompression::fast).ok);
    const auto compressed = readPng(compressedPath);
    ASSERT_TRUE(compressed.has_value());
    EXPECT_EQ(compressed->samples, upright->samples);
    EXPECT_LT(std::filesystem::file_size(compressedPath), oneThread.size() * 3 / 4);

    // TIFF orientation 6: turned a quarter clockwise, (x, y) lands at (height - 1 - y, x).
    const auto turnedPath = directory().path() / "turned.png";
    ASSERT_TRUE(renderOn(linearDng(shot, 6), 4, turnedPath).ok);
    const auto turned = readPng(turnedPath);
    ASSERT_TRUE(turned.has_value());
    ASSERT_EQ(turned->width, kHeight);
    ASSERT_EQ(turned->height, kWidth);
    std::size_t moved = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                moved += turned->pixel(kHeight - 1 - y, x)[c] != upright->pixel(x, y)[c];
    EXPECT_EQ(moved, 0u);
}

}  // namespace
