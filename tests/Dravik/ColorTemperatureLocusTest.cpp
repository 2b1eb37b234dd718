// The Planckian locus of the display model and the distance from it.

#include "ColorTemperatureLocus.h"
#include "ColorTemperatureTestDigits.h"

#include <Dravik/ColorTemperature.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dravik::detail::isothermal_slope;
using dravik::detail::planckian_locus_uv;

// The normal has a positive u and a negative v component, which fixes the sign of compute_duv:
// points above the locus in v, the green side, come out negative.
TEST(PlanckianLocus, GivesTheStatedPointsAndNormals) {
    const struct {
        double temperature;
        const char *u, *v, *nu, *nv;
    } cases[] = {
        {6500, "0.20041", "0.31037", "0.8111", "-0.5848"},
        {3200, "0.24382", "0.34490", "0.4079", "-0.9130"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        double u, v, nu, nv;
        planckian_locus_uv(c.temperature, &u, &v);
        isothermal_slope(c.temperature, &nu, &nv);
        EXPECT_DIGITS(u, c.u);
        EXPECT_DIGITS(v, c.v);
        EXPECT_DIGITS(nu, c.nu);
        EXPECT_DIGITS(nv, c.nv);
    }
}

// The temperature search compares u alone, so it needs u to fall without a break; a rise anywhere
// would give two temperatures for one u.
TEST(PlanckianLocus, UFallsSteadilyAsTheTemperatureRises) {
    const struct {
        double temperature;
        const char* u;
    } cases[] = {{2000, "0.3052"}, {3200, "0.2438"}, {6500, "0.2004"}, {12000, "0.1879"}};
    for (const auto& c : cases) {
        double u, v;
        planckian_locus_uv(c.temperature, &u, &v);
        EXPECT_DIGITS(u, c.u) << c.temperature;
    }

    // The cubic approximations hold from 1667 K.
    double previous, v;
    planckian_locus_uv(1667, &previous, &v);
    for (double t = 1677; t <= 25000; t += 10) {
        double u;
        planckian_locus_uv(t, &u, &v);
        // ASSERT ends the test at the first rise, instead of reporting thousands of steps.
        ASSERT_LT(u, previous) << t;
        previous = u;
    }
}

// Length 1 makes compute_duv a plain distance in the uv plane; a longer normal would scale the
// result.
TEST(IsothermalSlope, IsAUnitNormal) {
    for (double t : {1500.0, 2222.0, 4000.0, 6500.0, 12000.0, 25000.0}) {
        double nu, nv;
        isothermal_slope(t, &nu, &nv);
        EXPECT_NEAR(nu * nu + nv * nv, 1, 1e-12) << t;
    }
}

TEST(ComputeDuv, MeasuresAlongTheNormal) {
    for (double t : {3200.0, 6500.0, 12000.0}) {
        SCOPED_TRACE(t);
        double u, v, nu, nv;
        planckian_locus_uv(t, &u, &v);
        isothermal_slope(t, &nu, &nv);
        // Exactly 0, because both sides evaluate the same locus point and the differences cancel.
        EXPECT_EQ(compute_duv(u, v, t), 0.0);
        // A step of 0.01 along the normal must return as +0.01, which checks sign and scale
        // together.
        EXPECT_NEAR(compute_duv(u + 0.01 * nu, v + 0.01 * nv, t), 0.01, 1e-15);
        // Along the locus tangent the distance stays 0.
        EXPECT_NEAR(compute_duv(u + 0.001 * nv, v - 0.001 * nu, t), 0, 1e-15);
    }
}

} // namespace
