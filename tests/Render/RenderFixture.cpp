/*
 * Takes a described DNG through encoding, decoding, unpacking and rendering to a PNG in the test's
 * scratch directory, then reads the file back for pixel checks. Each render writes to the same
 * output path, so a later one in a test replaces the file, while pictures already read stay in
 * memory.
 */
#include "RenderFixture.h"

#include <Render/AsShotMultipliers.h>

#include <cstdlib>
#include <memory>

namespace tests::render {

using namespace ::render;

Rendering RenderTest::render(const tests::helpers::DngDescription& description, std::optional<LensSettings> lens,
                             std::optional<simd_float4> whiteBalance) {
    Rendering rendering;
    DVKRawDevelop develop;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(tests::helpers::writeDng(description));
    if (!develop.setupWithRawData(bytes)) {
        // Records the failure without leaving the test, so the caller still gets a result, with no
        // picture in it.
        ADD_FAILURE() << "the decoder refused the fixture";
        return rendering;
    }
    const std::uint16_t* sensor = develop.unpack();
    if (sensor == nullptr) {
        ADD_FAILURE() << "unpack failed on the fixture";
        return rendering;
    }
    RenderRequest request;
    request.develop = &develop;
    request.sensor = sensor;
    // The argument of `value_or` is evaluated even when the caller gave a balance.
    request.whiteBalance = whiteBalance.value_or(asShotMultipliers(develop.whiteBalance()));
    request.lens = std::move(lens);
    // Pixels as the sensor and the lens give them: no tone, no magnification.
    request.look = Look::plain;
    request.autoscale = false;
    rendering.outcome = renderToPng(request, output().string());
    if (rendering.outcome.ok) rendering.picture = readPng(output());
    return rendering;
}

::testing::AssertionResult allPixelsNear(const PngPicture& picture, int r, int g, int b, int tolerance) {
    // Stops at the first channel off by more than `tolerance`, going row by row. The limit is
    // inclusive: wanting 128 with tolerance 2 accepts 126 to 130. A picture without pixels passes.
    const int wanted[3] = {r, g, b};
    for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(picture.pixel(x, y)[c] - wanted[c]) > tolerance)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is (" << int(picture.pixel(x, y)[0]) << ", "
                           << int(picture.pixel(x, y)[1]) << ", " << int(picture.pixel(x, y)[2]) << "), wanted ("
                           << r << ", " << g << ", " << b << ")";
    return ::testing::AssertionSuccess();
}

} // namespace tests::render
