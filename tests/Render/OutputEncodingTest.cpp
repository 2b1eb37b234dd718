// The output encoding against the exact curves and matrices: every code of
// every space and depth is reached where it should be, 16-bit samples stay
// within the interpolation's bound of the exact formula, and 8-bit sRGB keeps
// the reference rendering's codes.

#include "ColourSpace.h"
#include "OutputColourSpaces.h"
#include "OutputEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <limits>
#include <random>
#include <vector>

namespace {

using render::OutputColourSpace;
using render::OutputEncoding;

constexpr OutputColourSpace kSpaces[] = {OutputColourSpace::srgb, OutputColourSpace::displayP3,
                                         OutputColourSpace::adobeRgb, OutputColourSpace::prophoto};

// Linear sRGB whose value in `space` is the grey `level`, worked out in double.
std::array<float, 3> linearSrgbFor(OutputColourSpace space, double level) {
    const auto& m = render::linearSrgbToSpace(space);
    // Solve m * x = (level, level, level) by Cramer's rule.
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    std::array<float, 3> x{};
    for (int column = 0; column < 3; ++column) {
        double a[9];
        for (int i = 0; i < 9; ++i) a[i] = i % 3 == column ? level : m[i];
        const double d = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                         a[2] * (a[3] * a[7] - a[4] * a[6]);
        x[column] = static_cast<float>(d / det);
    }
    return x;
}

// The exact code of a float input: the matrix in double, the formula.
double exactCode(OutputColourSpace space, const float* rgb, int channel, double maximum) {
    const auto& m = render::linearSrgbToSpace(space);
    const double v = m[channel * 3] * rgb[0] + m[channel * 3 + 1] * rgb[1] + m[channel * 3 + 2] * rgb[2];
    return maximum * render::encodeTransfer(space, std::clamp(v, 0.0, 1.0));
}

class EveryCode : public testing::TestWithParam<OutputColourSpace> {};

// Each code's exact linear level encodes to that code: none is skipped, even
// on the steepest dark ends (the pure 2.2 power of Adobe RGB above all).
TEST_P(EveryCode, EightAndSixteenBitCodesAreReachedAtTheirLevels) {
    const OutputColourSpace space = GetParam();
    const OutputEncoding encoding(space, 16);
    for (unsigned bits : {8u, 16u}) {
        const unsigned maximum = (1u << bits) - 1;
        unsigned wrong = 0, firstWrong = 0;
        for (unsigned code = 0; code <= maximum; ++code) {
            const auto rgb = linearSrgbFor(space, render::decodeTransfer(space, code / double(maximum)));
            unsigned got[3];
            if (bits == 8) {
                std::uint8_t out[3];
                encoding.encodeRow(rgb.data(), 1, out);
                for (int c = 0; c < 3; ++c) got[c] = out[c];
            } else {
                std::uint16_t out[3];
                encoding.encodeRow(rgb.data(), 1, out);
                for (int c = 0; c < 3; ++c) got[c] = out[c];
            }
            if (got[0] != code || got[1] != code || got[2] != code) {
                if (wrong++ == 0) firstWrong = code;
            }
        }
        EXPECT_EQ(wrong, 0u) << bits << " bits, " << render::colourSpaceName(space) << ": first missed code " << firstWrong;
    }
}

// Random colours, in and out of every gamut and across the dark end: each
// 16-bit sample is within half a code plus the interpolation's 0.05 of the
// exact value (so it is the rounded exact value but near a tie), clamped
// per channel in the output space.
TEST_P(EveryCode, SixteenBitSamplesFollowTheExactFormula) {
    const OutputColourSpace space = GetParam();
    const OutputEncoding encoding(space, 16);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.2f, 1.2f);
    std::uniform_real_distribution<float> exponent(-30.0f, 0.0f);
    constexpr std::size_t kPixels = 200000;
    std::vector<float> rgb(kPixels * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = i < rgb.size() / 2 ? uniform(random) : std::exp2(exponent(random));  // the second half: dark greys
    std::vector<std::uint16_t> out(rgb.size());
    encoding.encodeRow(rgb.data(), kPixels, out.data());
    double worst = 0;
    for (std::size_t p = 0; p < kPixels; ++p)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(out[p * 3 + c] - exactCode(space, &rgb[p * 3], c, 65535)));
    EXPECT_LT(worst, 0.55) << render::colourSpaceName(space);
}

// "display-p3" -> "displayp3": test names take letters and digits only.
std::string spaceTestName(const testing::TestParamInfo<OutputColourSpace>& info) {
    std::string name(render::colourSpaceName(info.param));
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(OutputEncoding, EveryCode, testing::ValuesIn(kSpaces), spaceTestName);

// 8-bit sRGB is the reference rendering's encoding to the code, for values
// in range, out of range and NaN.
TEST(OutputEncoding, EightBitSrgbIsTheReferenceRenderingsCodes) {
    std::vector<float> values;
    for (int i = -1000; i <= 70000; ++i) values.push_back(static_cast<float>(i) / 65535.0f);
    for (float v = 1e-9f; v < 1; v *= 1.001f) values.push_back(v);
    values.push_back(std::numeric_limits<float>::quiet_NaN());
    values.push_back(-std::numeric_limits<float>::infinity());
    values.push_back(std::numeric_limits<float>::infinity());
    while (values.size() % 3 != 0) values.push_back(0.5f);
    std::vector<std::uint8_t> out(values.size());
    OutputEncoding(OutputColourSpace::srgb, 8).encodeRow(values.data(), values.size() / 3, out.data());
    const std::uint8_t* table = render::srgbTable();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < values.size(); ++i) differing += out[i] != render::srgbByte(table, values[i]);
    EXPECT_EQ(differing, 0u);
}

// NaN and values beyond either end are clamped in the output space; in a
// wide space a colour outside sRGB keeps all its channels in range.
TEST(OutputEncoding, ClampsInTheOutputSpace) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float rgb[] = {nan, -1.0f, 2.0f,  /* an sRGB green beyond sRGB: */ -0.1f, 0.6f, -0.05f};
    std::uint16_t out[6];
    OutputEncoding(OutputColourSpace::srgb, 16).encodeRow(rgb, 2, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 65535);
    EXPECT_EQ(out[3], 0);
    OutputEncoding(OutputColourSpace::prophoto, 16).encodeRow(rgb, 2, out);
    for (int c = 3; c < 6; ++c) {
        EXPECT_GT(out[c], 0) << c;
        EXPECT_LT(out[c], 65535) << c;
    }
}

}  // namespace
