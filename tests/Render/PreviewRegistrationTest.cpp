// Placing a preview on the picture: each of the eight turns, with the
// preview's scale and the margin it crops found again.
#include "LookScene.h"
#include "PreviewRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using render::PreviewPlacement;

TEST(PreviewRegistration, FindsTurnScaleAndOffset) {
    const render::LinearImage scene = tests::render::lookScene(480, 320, 3);
    struct Case {
        PreviewPlacement placement;  // where the preview lies on the turned scene
        std::uint32_t width, height;
    };
    const Case cases[] = {
        {{0, 2.0, 0.0, 0.0, 0}, 240, 160},     // the whole frame, half size
        {{0, 2.2, 12.0, 8.0, 0}, 206, 137},    // a margin cropped
        {{1, 1.5, 30.0, 20.0, 0}, 280, 160},   // mirrored, another aspect
        {{2, 1.8, 4.0, 40.0, 0}, 250, 110},    // a wide crop
        {{3, 2.0, 3.5, 2.25, 0}, 236, 157},    // half turn
        {{4, 2.0, 0.0, 0.0, 0}, 160, 240},     // transposed
        {{6, 1.6, 10.0, 15.0, 0}, 180, 270},   // quarter turn clockwise
        {{7, 2.5, 6.0, 4.0, 0}, 120, 185},     // the other diagonal
        {{8, 2.0, 0.0, 0.0, 0}, 160, 240},     // quarter turn counter-clockwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.placement.orientation);
        const render::LookParameters none;  // identity curve: a linear preview
        const render::PreviewImage preview =
            tests::render::previewThrough(scene, none, c.placement, c.width, c.height);
        const render::PreviewRegistration found =
            render::registerPreview(scene, render::previewInLinearLight(preview), 0);
        ASSERT_TRUE(found.ok) << found.error << " (correlation " << found.placement.correlation << ")";
        EXPECT_EQ(found.placement.orientation, c.placement.orientation);
        EXPECT_NEAR(found.placement.scale, c.placement.scale, 0.01 * c.placement.scale);
        // Within a pixel of the scene.
        EXPECT_NEAR(found.placement.left, c.placement.left, 1.0);
        EXPECT_NEAR(found.placement.top, c.placement.top, 1.0);
        EXPECT_GT(found.placement.correlation, 0.95);
    }
}

TEST(PreviewRegistration, RefusesAnotherSceneAndAFlatOrTinyPreview) {
    const render::LinearImage scene = tests::render::lookScene(480, 320, 3);
    const render::LinearImage other = tests::render::lookScene(480, 320, 11);
    const render::LookParameters none;
    const PreviewPlacement whole{0, 2.0, 0, 0, 0};
    const render::LinearImage otherPreview =
        render::previewInLinearLight(tests::render::previewThrough(other, none, whole, 240, 160));
    const render::PreviewRegistration wrong = render::registerPreview(scene, otherPreview, 0);
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.error, "the preview does not match the picture");

    render::LinearImage flat(240, 160);
    std::fill(flat.samples.begin(), flat.samples.end(), 0.2f);
    EXPECT_EQ(render::registerPreview(scene, flat, 0).error, "the preview is flat");
    EXPECT_EQ(render::registerPreview(scene, render::LinearImage(40, 30), 0).error, "the preview is too small");
}

TEST(PreviewRegistration, ResamplingAveragesAreasAndMarksWhatLiesOutside) {
    render::LinearImage picture(4, 2);
    for (std::size_t i = 0; i < picture.samples.size(); ++i) picture.samples[i] = static_cast<float>(i / 3);
    // Pixels 0..3 on the first row, 4..7 on the second: two cells of 2 x 2.
    const render::LinearImage halves = render::resampleOntoPreview(picture, PreviewPlacement{}, 4, 2, 2, 1);
    EXPECT_FLOAT_EQ(halves.pixel(0, 0)[1], (0 + 1 + 4 + 5) / 4.0f);
    EXPECT_FLOAT_EQ(halves.pixel(1, 0)[1], (2 + 3 + 6 + 7) / 4.0f);
    // Half a pixel to the right: the last cell reaches past the picture.
    const render::LinearImage shifted = render::resampleOntoPreview(picture, PreviewPlacement{0, 1, 0.5, 0, 0}, 4, 2, 4, 2);
    EXPECT_FLOAT_EQ(shifted.pixel(0, 0)[0], 0.5f);
    EXPECT_TRUE(std::isnan(shifted.pixel(3, 0)[0]));
    // A half turn reads the picture backwards.
    const render::LinearImage turned = render::resampleOntoPreview(picture, PreviewPlacement{3, 1, 0, 0, 0}, 4, 2, 4, 2);
    EXPECT_FLOAT_EQ(turned.pixel(0, 0)[0], 7.0f);
    EXPECT_FLOAT_EQ(turned.pixel(3, 1)[0], 0.0f);
}

}  // namespace
