/*
 * Paints a random but repeatable picture in linear light, then derives from such a picture the
 * 8-bit preview a camera would have made of it. The scene is a gradient overpainted by patches.
 * The preview is resampled first, put through the look while still linear, and only then clipped
 * and encoded.
 */
#include "LookScene.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tests::render {

::render::LinearImage lookScene(std::uint32_t width, std::uint32_t height, unsigned seed) {
    ::render::LinearImage scene(width, height);
    // Each patch takes eleven draws in a fixed order, so adding or moving one changes every later
    // patch for the same seed.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            float* p = scene.pixel(x, y);
            const float light = 0.02f + 0.2f * static_cast<float>(x) / w;
            p[0] = light * 1.1f, p[1] = light, p[2] = light * (0.7f + 0.5f * static_cast<float>(y) / h);
        }
    for (int patch = 0; patch < 90; ++patch) {
        // Light from 9 stops under the clip to a stop over it; colours from
        // grey to strongly saturated.
        const float light = std::exp2(-9.0f + 10.0f * unit(random));
        const float chroma = unit(random) * unit(random);
        float colour[3];
        // Each channel lies within light * (1 - chroma) and light * (1 + chroma): chroma 0 gives a
        // grey, chroma 0.5 gives 0.5 to 1.5 times the light.
        for (float& c : colour) c = light * (1.0f - chroma + chroma * 2.0f * unit(random));
        const float patchWidth = w * (0.04f + 0.12f * unit(random)), patchHeight = h * (0.04f + 0.12f * unit(random));
        // Drawn from the room left beside the patch, so that its right edge stays within the
        // picture.
        const auto left = static_cast<std::uint32_t>((w - patchWidth) * unit(random));
        const auto top = static_cast<std::uint32_t>((h - patchHeight) * unit(random));
        const auto right = left + static_cast<std::uint32_t>(patchWidth);
        const auto bottom = top + static_cast<std::uint32_t>(patchHeight);
        const bool round = unit(random) < 0.5f;
        for (std::uint32_t y = top; y < bottom; ++y)
            for (std::uint32_t x = left; x < right; ++x) {
                // Pixel centres, measured from the patch's middle in units of its size; the round
                // shape is the ellipse of radius 0.5, hence 0.25 squared.
                const float dx = (static_cast<float>(x - left) + 0.5f) / patchWidth - 0.5f;
                const float dy = (static_cast<float>(y - top) + 0.5f) / patchHeight - 0.5f;
                if (round && dx * dx + dy * dy > 0.25f) continue;
                std::copy(colour, colour + 3, scene.pixel(x, y));
            }
    }
    return scene;
}

::render::PreviewImage previewThrough(const ::render::LinearImage& scene, const ::render::LookParameters& look,
                                      const ::render::PreviewPlacement& placement, std::uint32_t width,
                                      std::uint32_t height) {
    ::render::LinearImage seen = ::render::resampleOntoPreview(scene, placement, width, height, width, height);
    ::render::LookTransform(look).apply(seen.samples.data(), static_cast<std::size_t>(width) * height);
    ::render::PreviewImage preview;
    preview.width = width;
    preview.height = height;
    preview.format = "JPEG";
    preview.rgb.resize(seen.samples.size());
    for (std::size_t i = 0; i < seen.samples.size(); ++i) {
        const float v = std::clamp(seen.samples[i], 0.0f, 1.0f);
        const float encoded = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
        // Rounded to the nearest code: linear 0.5 encodes to about 0.7354, which is 187.5 and
        // becomes 188.
        preview.rgb[i] = static_cast<std::uint8_t>(std::lround(encoded * 255.0f));
    }
    return preview;
}

}  // namespace tests::render
