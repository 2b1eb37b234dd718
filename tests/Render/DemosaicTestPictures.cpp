/*
 * Makes mosaics from pictures given as functions of x and y, runs them through demosaicing and
 * measures the result against the same functions. mosaicOf describes a DNG, unpacked writes and
 * reads it back, demosaicked turns the sensor values into an image, and meanSquaredError compares
 * that image with the picture. expectAreasGiveTheWholePicture instead calls a method directly, to
 * check that working area by area gives the same values as working on the whole.
 */
#include "DemosaicTestPictures.h"

#include "CfaPattern.h"
#include "DemosaicMethod.h"

#include <DngFixtures.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tests::render {

// Limits each channel to 0..1 and rounds it to a 16-bit step, so the expected colours carry the
// same rounding as the stored samples. For example 0.5 becomes 32768 / 65535, and 1.2 becomes 1.
Colour quantised(const Colour& colour) {
    Colour q;
    for (int i = 0; i < 3; ++i) q[i] = std::round(std::clamp(colour[i], 0.0, 1.0) * 65535) / 65535;
    return q;
}

// Keeps one channel of the picture at each pixel, the one the pattern names there. White at 65535
// and a neutral of 1, 1, 1 mean that a sample is the channel times 65535, with no colour cast to
// undo.
tests::helpers::DngDescription mosaicOf(const PictureFunction& picture, const tests::helpers::CfaPattern& pattern,
                                        std::uint32_t width, std::uint32_t height) {
    tests::helpers::DngDescription d = tests::helpers::bayerDng();
    d.width = width;
    d.height = height;
    d.cfa = pattern;
    d.whiteLevel = 65535;
    d.asShotNeutral = std::vector<tests::helpers::Rational>{{1, 1}, {1, 1}, {1, 1}};
    d.samples.resize(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // The pattern repeats across the picture. In a 2 x 2 pattern, x = 5 and y = 3 give row
            // 1 and column 1, so entry 3.
            const unsigned colour = pattern.colours[(y % pattern.rows) * pattern.columns + x % pattern.columns];
            // Rounds again because the product can land just below the whole number, and a plain
            // cast would then drop a step.
            d.samples[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint16_t>(std::lround(quantised(picture(x, y))[colour] * 65535));
        }
    return d;
}

// Moves the X-Trans pattern's starting point, wrapping at 6. With rows 1 and columns 2, the first
// entry comes from index 1 * 6 + 2 = 8.
tests::helpers::CfaPattern xtransShifted(unsigned rows, unsigned columns) {
    tests::helpers::CfaPattern pattern{6, 6, std::vector<std::uint8_t>(36)};
    for (unsigned r = 0; r < 6; ++r)
        for (unsigned c = 0; c < 6; ++c)
            pattern.colours[r * 6 + c] = tests::helpers::kXTransColours[((r + rows) % 6) * 6 + (c + columns) % 6];
    return pattern;
}

// Returns null if the file is refused or yields no sensor data, so callers must check the result.
// The develop object and the sensor pointer it handed out stay together in one allocation.
std::unique_ptr<Unpacked> unpacked(const tests::helpers::DngDescription& description) {
    auto result = std::make_unique<Unpacked>();
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(tests::helpers::writeDng(description));
    if (!result->develop.setupWithRawData(bytes)) return nullptr;
    result->sensor = result->develop.unpack();
    // The move is needed because the conditional makes a new unique_ptr, which cannot be copied
    // from result.
    return result->sensor ? std::move(result) : nullptr;
}

::render::DemosaicOutcome demosaicked(const Unpacked& raw, const std::string& method) {
    ::render::DemosaicRequest request;
    // The request points into raw, which must therefore outlive the call.
    request.develop = &raw.develop;
    request.sensor = raw.sensor;
    request.whiteBalance = simd_float4{1, 1, 1, 1};
    request.method = method;
    request.threads = 1;
    return ::render::demosaicPicture(request);
}

// Averages the squared error over pixels and channels. A negative or non-finite value fails the
// running test without ending the loop, so further bad pixels are reported too.
double meanSquaredError(const ::render::LinearImage& image, const PictureFunction& picture) {
    double sum = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const Colour expected = quantised(picture(x, y));
            for (int c = 0; c < 3; ++c) {
                const float value = image.pixel(x, y)[c];
                EXPECT_TRUE(std::isfinite(value) && value >= 0) << "at " << x << "," << y << ": " << value;
                sum += (value - expected[c]) * (value - expected[c]);
            }
        }
    return sum / (static_cast<double>(image.width) * image.height * 3.0);
}

// Demosaics the whole picture once as the reference, then each area from just the samples within
// the method's margin around it. A method whose margin is too small, or whose result depends on
// where an area starts, shows up as a difference.
void expectAreasGiveTheWholePicture(const Unpacked& raw, const std::string& methodName,
                                    std::initializer_list<::render::Area> areas) {
    using ::render::Area;
    const auto width = static_cast<std::uint32_t>(raw.develop.imageWidth());
    const auto height = static_cast<std::uint32_t>(raw.develop.imageHeight());
    const ::render::CfaPattern pattern(raw.develop);
    std::string error;
    const auto method = ::render::makeDemosaicMethod(methodName, pattern, error);
    ASSERT_TRUE(method) << error;

    std::vector<float> values(static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> colours(values.size());
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            // Divides by 65535 without subtracting black, so raw must come from a description with
            // full 16-bit range, such as mosaicOf makes.
            values[i] = raw.sensor[i] / 65535.0f;
            const unsigned colour = pattern.colour(y, x);
            // Colour 3 is the second green and is folded into green, leaving 0, 1 and 2.
            colours[i] = static_cast<std::uint8_t>(colour == 3 ? 1 : colour);
        }
    const Area whole{0, 0, width, height};
    std::vector<float> expected(values.size() * 3);
    method->demosaic(::render::MosaicArea{whole, values.data(), colours.data(), width, height}, whole, expected.data());

    for (const Area area : areas) {
        // The copy loops index the full arrays with this area, so it has to stay inside the
        // picture even when area touches an edge.
        const Area held = ::render::grownArea(area, method->margin(), width, height);
        std::vector<float> heldValues, out(static_cast<std::size_t>(area.width) * area.height * 3);
        std::vector<std::uint8_t> heldColours;
        for (std::uint32_t y = held.top; y < held.top + held.height; ++y)
            for (std::uint32_t x = held.left; x < held.left + held.width; ++x) {
                heldValues.push_back(values[static_cast<std::size_t>(y) * width + x]);
                heldColours.push_back(colours[static_cast<std::size_t>(y) * width + x]);
            }
        method->demosaic(::render::MosaicArea{held, heldValues.data(), heldColours.data(), width, height}, area,
                         out.data());
        // Compares for exact equality, without a tolerance. Pixel 0,0 of an area at left 10, top 4
        // is held against the reference at index (4 * width + 10) * 3. The first mismatch leaves
        // this function, but not the test that called it.
        for (std::uint32_t y = 0; y < area.height; ++y)
            for (std::uint32_t x = 0; x < area.width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(out[(static_cast<std::size_t>(y) * area.width + x) * 3 + c],
                              expected[(static_cast<std::size_t>(area.top + y) * width + area.left + x) * 3 + c])
                        << methodName << ": area at " << area.left << "," << area.top << ", pixel " << x << ","
                        << y;
    }
}

}  // namespace tests::render
