// The tone curves: monotone and smooth through their knots, rolling off to
// white above them, the fast table agreeing with the curve itself.
#include "Look.h"
#include "ToneCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using render::ToneCurve;
using render::ToneKnot;

struct NamedCurve {
    const char* name;
    ToneCurve curve;
};

std::vector<NamedCurve> curves() {
    return {{"standard", render::standardLook(std::nullopt).curve},
            // Knots as a fit leaves them: uneven steps, a steep middle, a flat top.
            {"fitted", ToneCurve({{0.01f, 0.002f}, {0.03f, 0.01f}, {0.05f, 0.03f}, {0.1f, 0.09f}, {0.2f, 0.2f},
                                  {0.4f, 0.45f}, {0.5f, 0.5f}, {0.6f, 0.52f}})},
            {"one knot", ToneCurve({{0.18f, 0.2f}})}};
}

TEST(ToneCurve, MonotoneSmoothAndRollingOffToWhite) {
    for (const NamedCurve& named : curves()) {
        SCOPED_TRACE(named.name);
        const ToneCurve& curve = named.curve;
        ASSERT_TRUE(curve.valid());
        float previous = 0.0f, previousStep = 0.0f;
        // A 64th of a stop apart from 2^-18 to 2^9: every step rises (or
        // holds at white), and no step is many times its neighbour (no kink).
        for (float stop = -18.0f; stop <= 9.0f; stop += 1.0f / 64) {
            const float value = curve(std::exp2(stop));
            ASSERT_GE(value, previous) << "at stop " << stop;
            ASSERT_LE(value, 1.0f);
            const float step = value - previous;
            if (stop > -17.0f && previousStep > 1e-5f && value < 0.999f) {
                ASSERT_LT(step, 2.5f * previousStep) << "at stop " << stop;
            }
            previous = value, previousStep = step;
        }
        // Three stops over the last knot the curve is near white, even where
        // the knots end flat, and white is not reached with a corner: the
        // value still rises over the last knot.
        const float top = curve.knots().back().scene;
        EXPECT_GT(curve(8.0f * top), 0.97f);
        EXPECT_LT(curve(top), curve(1.5f * top));
        EXPECT_EQ(curve(0.0f), 0.0f);
        EXPECT_EQ(curve(-1.0f), 0.0f);
        EXPECT_EQ(curve(NAN), 0.0f);
    }
}

TEST(ToneCurve, PassesThroughItsKnotsAndTheTableFollowsTheCurve) {
    for (const NamedCurve& named : curves()) {
        SCOPED_TRACE(named.name);
        for (const ToneKnot& knot : named.curve.knots()) EXPECT_NEAR(named.curve.exact(knot.scene), knot.display, 1e-5f);
        for (float stop = -15.9f; stop < 7.9f; stop += 0.0371f) {
            const float scene = std::exp2(stop);
            EXPECT_NEAR(named.curve(scene), named.curve.exact(scene), 2e-3f * named.curve.exact(scene) + 1e-6f)
                << "at stop " << stop;
        }
    }
}

TEST(ToneCurve, KnotsThatBreakTheRulesGiveTheIdentity) {
    const std::vector<std::vector<ToneKnot>> broken = {
        {},
        {{0.1f, 0.2f}, {0.1f, 0.3f}},   // scene not rising
        {{0.1f, 0.3f}, {0.2f, 0.3f}},   // display flat
        {{0.1f, 0.3f}, {0.2f, 0.2f}},   // display falling
        {{0.1f, 0.3f}, {0.2f, 1.0f}},   // white is the roll-off's, not a knot's
        {{-0.1f, 0.3f}, {0.2f, 0.5f}},  // negative light
        {{0.1f, NAN}, {0.2f, 0.5f}}};
    for (const auto& knots : broken) {
        const ToneCurve curve(knots);
        EXPECT_FALSE(curve.valid());
        EXPECT_FLOAT_EQ(curve(0.25f), 0.25f);
        EXPECT_FLOAT_EQ(curve(3.0f), 1.0f);
    }
}

}  // namespace
