// Fitting the camera's look to its preview: a preview made from our picture
// through a known look (then turned, cropped and stored as 8-bit sRGB) gives
// that look back; a preview of another scene, or none, gives the standard look.
#include "CameraLookFit.h"
#include "ColourDifference.h"
#include "LookScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using render::LookParameters;

// A camera's look unlike the standard one: brighter, flatter shadows, an
// earlier shoulder, more colour and a warmer balance.
LookParameters cameraLook(float redBalance, float blueBalance) {
    LookParameters look;
    look.exposure = 1.7f;
    look.curve = render::ToneCurve({{0.005f, 0.004f}, {0.02f, 0.018f}, {0.06f, 0.06f}, {0.18f, 0.21f},
                                    {0.4f, 0.48f}, {0.8f, 0.78f}, {1.6f, 0.93f}});
    look.saturation = 1.3f;
    look.redBalance = redBalance;
    look.blueBalance = blueBalance;
    return look;
}

// Mean CIEDE2000 between two looks over every pixel of the scene.
double lookDifference(const LookParameters& a, const LookParameters& b, const render::LinearImage& scene) {
    render::LinearImage first = scene, second = scene;
    const std::size_t pixels = static_cast<std::size_t>(scene.width) * scene.height;
    render::LookTransform(a).apply(first.samples.data(), pixels);
    render::LookTransform(b).apply(second.samples.data(), pixels);
    double sum = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const float* p = &first.samples[i * 3];
        const float* q = &second.samples[i * 3];
        sum += render::ciede2000(render::labFromLinearSrgb(std::max(p[0], 0.0f), std::max(p[1], 0.0f), std::max(p[2], 0.0f)),
                                 render::labFromLinearSrgb(std::max(q[0], 0.0f), std::max(q[1], 0.0f), std::max(q[2], 0.0f)));
    }
    return sum / static_cast<double>(pixels);
}

TEST(CameraLookFit, RecoversAKnownLookFromATurnedCroppedPreview) {
    const render::LinearImage picture = tests::render::lookScene(480, 320, 5);
    struct Case {
        const char* name;
        LookParameters look;
        render::PreviewPlacement placement;
        std::uint32_t width, height;
    };
    const Case cases[] = {
        {"stored upright, whole frame", cameraLook(1.0f, 1.0f), {0, 1.5, 0, 0, 0}, 320, 213},
        {"stored turned, margin cropped", cameraLook(1.0f, 1.0f), {6, 1.4, 8, 12, 0}, 216, 320},
        {"another white balance", cameraLook(1.25f, 0.8f), {0, 1.6, 6, 4, 0}, 290, 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const render::PreviewImage preview =
            tests::render::previewThrough(picture, c.look, c.placement, c.width, c.height);
        const render::CameraLookFit fit = render::fitCameraLook(picture, 6, preview);
        ASSERT_TRUE(fit.look) << fit.reason;
        EXPECT_EQ(fit.reason, "fitted to the embedded preview (" + std::to_string(c.width) + " x " +
                                  std::to_string(c.height) + " JPEG)");
        // The same pictures: the fitted look against the true one, as the eye
        // sees it, over the whole scene: hardly a visible difference (the
        // fits give 0.25-0.3, and 1.0 with another balance, whose curve is
        // fitted on a balance still being found).
        EXPECT_LT(lookDifference(*fit.look, c.look, picture), 1.5);
        EXPECT_NEAR(fit.look->saturation, c.look.saturation, 0.1);
        EXPECT_NEAR(fit.look->redBalance, c.look.redBalance, 0.04 * c.look.redBalance);
        EXPECT_NEAR(fit.look->blueBalance, c.look.blueBalance, 0.04 * c.look.blueBalance);
        EXPECT_LT(fit.residual, 1.5);  // to the 8-bit preview, on its own grid
        // Monotone, as every ToneCurve is; exposure and curve trade off, so
        // only their product is compared: the display of middle grey.
        EXPECT_NEAR(fit.look->curve(0.18f * fit.look->exposure), c.look.curve(0.18f * c.look.exposure), 0.02);
    }
}

TEST(CameraLookFit, FallsBackToStandardSayingWhy) {
    const render::LinearImage picture = tests::render::lookScene(480, 320, 5);
    const render::LinearImage other = tests::render::lookScene(480, 320, 9);
    const render::PreviewImage otherPreview =
        tests::render::previewThrough(other, cameraLook(1, 1), {0, 1.5, 0, 0, 0}, 320, 213);
    const render::CameraLookFit wrongShot = render::fitCameraLook(picture, 0, otherPreview);
    EXPECT_FALSE(wrongShot.look);
    EXPECT_EQ(wrongShot.reason, "the preview does not match the picture");

    const render::CameraLookFit none = render::fitCameraLook(picture, 0, render::PreviewImage{});
    EXPECT_FALSE(none.look);
    EXPECT_EQ(none.reason, "the file has no preview");

    render::PreviewImage flat;
    flat.width = 320, flat.height = 213, flat.format = "JPEG";
    flat.rgb.assign(320 * 213 * 3, 128);
    EXPECT_EQ(render::fitCameraLook(picture, 0, flat).reason, "the preview is flat");

    render::PreviewImage tiny = tests::render::previewThrough(picture, cameraLook(1, 1), {0, 12, 0, 0, 0}, 40, 26);
    EXPECT_EQ(render::fitCameraLook(picture, 0, tiny).reason, "the preview is too small");
}

}  // namespace
