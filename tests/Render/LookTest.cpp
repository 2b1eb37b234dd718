// The look transform keeps each colour's hue, stays within [0, 1] and fades
// saturated highlights towards white.
#include "Look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace {

using render::LookParameters;
using render::LookTransform;

using Rgb = std::array<float, 3>;

// The direction of a colour away from its grey (its mean): mixing with any
// grey or scaling keeps it, so equal directions mean equal hues.
std::array<double, 3> chromaDirection(const Rgb& c) {
    const double mean = (c[0] + c[1] + c[2]) / 3.0;
    std::array<double, 3> d{c[0] - mean, c[1] - mean, c[2] - mean};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& v : d) v /= length;
    return d;
}

Rgb applied(const LookParameters& look, Rgb colour) {
    LookTransform(look).apply(colour.data(), 1);
    return colour;
}

TEST(Look, KeepsHueAndStaysWithinDisplayRange) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const float saturation : {0.6f, 1.0f, 1.4f}) {
        LookParameters look = render::standardLook(0.5f);
        look.saturation = saturation;
        for (int i = 0; i < 2000; ++i) {
            const float light = std::exp2(-10.0f + 13.0f * unit(random));
            const Rgb in{light * unit(random), light * unit(random), light * unit(random)};
            if (std::max({in[0], in[1], in[2]}) - std::min({in[0], in[1], in[2]}) < 1e-3f * light) continue;
            const Rgb out = applied(look, in);
            for (const float c : out) {
                ASSERT_GE(c, -1e-6f);
                ASSERT_LE(c, 1.0f + 1e-6f);
            }
            // Faded to white: too little colour left to measure its hue in floats.
            if (std::max({out[0], out[1], out[2]}) - std::min({out[0], out[1], out[2]}) < 1e-4f) continue;
            const auto a = chromaDirection(in), b = chromaDirection(out);
            ASSERT_GT(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], 0.9999) << "saturation " << saturation;
        }
    }
}

TEST(Look, BrightestChannelGetsTheCurveAndGreysStayGrey) {
    LookParameters look = render::standardLook(std::nullopt);
    const float exposure = look.exposure;
    const Rgb red = applied(look, {0.1f, 0.05f, 0.02f});
    EXPECT_NEAR(red[0], look.curve(0.1f * exposure), 1e-6f);
    EXPECT_NEAR(red[1] / red[0], 0.5f, 1e-5f);
    const Rgb grey = applied(look, {0.18f, 0.18f, 0.18f});
    EXPECT_FLOAT_EQ(grey[0], grey[1]);
    EXPECT_FLOAT_EQ(grey[1], grey[2]);
    const Rgb black = applied(look, {0.0f, -0.1f, 0.0f});
    EXPECT_EQ(black, (Rgb{0, 0, 0}));
    const Rgb unknown = applied(look, {NAN, 0.5f, 0.5f});
    EXPECT_EQ(unknown, (Rgb{0, 0, 0}));
}

TEST(Look, SaturatedHighlightsFadeTowardsWhite) {
    const LookParameters look = render::standardLook(0.0f);
    // A pure red far over the clip: near white, not a flat red patch.
    const Rgb bright = applied(look, {40.0f, 2.0f, 2.0f});
    EXPECT_GT(bright[1], 0.9f * bright[0]);
    // The same red at middle light keeps its saturation.
    const Rgb middle = applied(look, {0.2f, 0.01f, 0.01f});
    EXPECT_LT(middle[1], 0.1f * middle[0]);
    // Fading is gradual: a little over the knee, partly faded.
    const Rgb between = applied(look, {1.5f, 0.075f, 0.075f});
    EXPECT_GT(between[1] / between[0], middle[1] / middle[0]);
    EXPECT_LT(between[1] / between[0], bright[1] / bright[0]);
}

TEST(Look, StandardExposureComesFromTheFile) {
    EXPECT_FLOAT_EQ(render::standardLook(1.0f).exposure, 2.0f);
    EXPECT_FLOAT_EQ(render::standardLook(0.0f).exposure, 1.0f);
    EXPECT_FLOAT_EQ(render::standardLook(std::nullopt).exposure, std::exp2(render::kDefaultExposureEv));
}

}  // namespace
