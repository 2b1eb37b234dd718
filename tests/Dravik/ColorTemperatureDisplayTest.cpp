// The display white-balance model, through the library's exported functions.

#include "ColorTemperatureTestDigits.h"

#include <Dravik/ColorTemperature.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The default bounds of a develop object.
constexpr double kLowT = 3200;
// With kLowT this gives a bracket 8800 K wide, which the halving counts below depend on: 14
// halvings leave about 0.54 K, 30 leave about 0.000008 K.
constexpr double kHighT = 12000;
// The tint bounds lie evenly around 1, the tint of a point on the locus itself.
constexpr double kLowTint = 0.5;
constexpr double kHighTint = 1.5;

// True when `temperature` is an odd multiple of (high - low) / 2^halvings above
// low: the midpoint of the bracket left after halvings - 1 halvings.
bool isMidpointAfterHalvings(double temperature, double low, double high, int halvings) {
    // Dividing by a power of two through ldexp is exact, so a true midpoint gives a whole number.
    // For bounds 0 to 8 and 2 halvings the step is 2: the midpoints 2 and 6 give 1 and 3 and pass,
    // while 4, the midpoint of the first bracket, gives 2 and fails. A value below low fails too,
    // because fmod keeps the negative sign.
    const double steps = (temperature - low) / std::ldexp(high - low, -halvings);
    return steps == std::floor(steps) && std::fmod(steps, 2) == 1;
}

struct Multipliers {
    double red, green, blue;
};

// The tint bounds are fixed, while the temperature bounds can be widened for a colour the defaults
// would clamp.
Multipliers displayMultipliers(double temperature, double tint, double lowT = kLowT, double highT = kHighT) {
    double m[3];
    temp2mul_display(temperature, tint, m, lowT, highT, kLowTint, kHighTint);
    return {m[0], m[1], m[2]};
}

// Exact equality is intended: a clamped input must run through the same arithmetic as the bound
// itself, so even the last bit agrees.
void expectSame(const Multipliers& a, const Multipliers& b) {
    EXPECT_EQ(a.red, b.red);
    EXPECT_EQ(a.green, b.green);
    EXPECT_EQ(a.blue, b.blue);
}

TEST(Temp2MulDisplay, GivesTheStatedMultipliers) {
    const struct {
        double temperature, tint;
        const char *red, *blue;
    } cases[] = {
        {6500, 1, "0.9549", "0.9558"},
        {5400, 1, "0.8689", "1.1374"},
        {6500, 1.5, "1.3869", "1.3798"},
        {6500, 0.5, "0.6669", "0.6703"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.temperature << " K, tint " << c.tint);
        const Multipliers m = displayMultipliers(c.temperature, c.tint);
        EXPECT_DIGITS(m.red, c.red);
        // Green is the reference channel and stays exactly 1, so the tint shows in red and blue
        // together: at 6500 K red goes from 0.6669 at tint 0.5 to 1.3869 at tint 1.5.
        EXPECT_EQ(m.green, 1.0);
        EXPECT_DIGITS(m.blue, c.blue);
    }
}

TEST(Temp2MulDisplay, ClampsTemperatureAndTintIntoTheirBounds) {
    expectSame(displayMultipliers(6500, 2), displayMultipliers(6500, 1.5));
    expectSame(displayMultipliers(6500, -3), displayMultipliers(6500, 0.5));
    expectSame(displayMultipliers(20000, 1), displayMultipliers(12000, 1));
    expectSame(displayMultipliers(1000, 1), displayMultipliers(3200, 1));
}

TEST(Temp2MulDisplay, ATintRangeOfNoWidthStaysOnTheLocus) {
    // Bounds of 1 to 1 force the three tints to 1. A formula that divided by the width of the tint
    // range would divide by zero here, so the result is held against tint 1 in the ordinary range.
    for (double tint : {0.0, 1.0, 7.0}) {
        double locked[3];
        temp2mul_display(6500, tint, locked, kLowT, kHighT, 1, 1);
        const Multipliers onLocus = displayMultipliers(6500, 1);
        EXPECT_EQ(locked[0], onLocus.red) << tint;
        EXPECT_EQ(locked[2], onLocus.blue) << tint;
    }
}

// The bounds 100 to 1e6 keep 500 K from being raised to 3200 K, where blue would still be finite.
TEST(Temp2MulDisplay, AWhiteWithoutBlueHasNoFiniteBlueGain) {
    // Far below the usual bounds the locus white leaves the Display P3 gamut.
    const Multipliers m = displayMultipliers(500, 1, 100, 1e6);
    EXPECT_TRUE(std::isfinite(m.red));
    // Callers that allow very low temperatures must expect an infinite blue multiplier beside a
    // finite red one.
    EXPECT_EQ(m.blue, std::numeric_limits<double>::infinity());
}

// Equal multipliers stand for the display's own white, D65, which lies beside the Planckian locus
// and not on it. Matching u alone therefore gives about 7069 K instead of 6504 K, and the offset
// shows as a tint above 1.
TEST(Mul2TempDisplay, PlacesD65OnTheGreenSideOfTheLocus) {
    float white[3] = {1, 1, 1};
    double temperature = 0, tint = 0;
    mul2temp_display(white, &temperature, &tint, kLowT, kHighT, kLowTint, kHighTint);
    EXPECT_DIGITS(temperature, "7068.6");
    EXPECT_DIGITS(tint, "1.0614");
    // Exactly 30 halvings of the bounds.
    EXPECT_TRUE(isMidpointAfterHalvings(temperature, kLowT, kHighT, 30)) << temperature;
}

TEST(Mul2TempDisplay, CountsMultipliersAtOrBelowTheFloorAsOne) {
    float reference[3] = {1, 1, 1};
    double referenceTemperature = 0, referenceTint = 0;
    mul2temp_display(reference, &referenceTemperature, &referenceTint, kLowT, kHighT, kLowTint, kHighTint);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows cover zero, a negative, a tiny positive value and NaN, in different lanes. NaN
    // needs care because it compares false with everything: a check that replaces only values "at
    // or below" the floor would let it through.
    const float floored[][3] = {{0, 1, 1}, {1, -2, 1}, {1, 1, 1e-6f}, {nan, 1, nan}};
    for (const auto& lanes : floored) {
        float m[3] = {lanes[0], lanes[1], lanes[2]};
        double temperature = 0, tint = 0;
        mul2temp_display(m, &temperature, &tint, kLowT, kHighT, kLowTint, kHighTint);
        EXPECT_EQ(temperature, referenceTemperature);
        EXPECT_EQ(tint, referenceTint);
    }
}

// On the locus the trip must return its input. The tolerances of 0.01 K and 1e-5 leave room for
// narrowing the multipliers to float, which loses far more than the last bracket of the search.
TEST(Mul2TempDisplay, RoundTripsTemp2MulDisplayOnTheLocus) {
    const struct {
        double temperature, tint;
        const char *expectedTemperature, *expectedTint;
    } cases[] = {
        {3300, 1, nullptr, nullptr},
        {5400, 1, nullptr, nullptr},
        {6500, 1, nullptr, nullptr},
        {11500, 1, nullptr, nullptr},
        // Off the locus the search matches u alone and lands elsewhere.
        {5400, 1.5, "10820", "1.373"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.temperature << " K, tint " << c.tint);
        const Multipliers computed = displayMultipliers(c.temperature, c.tint);
        float m[3] = {static_cast<float>(computed.red), static_cast<float>(computed.green),
                      static_cast<float>(computed.blue)};
        double temperature = 0, tint = 0;
        mul2temp_display(m, &temperature, &tint, kLowT, kHighT, kLowTint, kHighTint);
        // A null expectation means the input itself must come back.
        if (c.expectedTemperature == nullptr) {
            EXPECT_NEAR(temperature, c.temperature, 0.01);
            EXPECT_NEAR(tint, c.tint, 1e-5);
        } else {
            EXPECT_DIGITS(temperature, c.expectedTemperature);
            EXPECT_DIGITS(tint, c.expectedTint);
        }
    }
}

// The search stops once the bracket is at most 1 K wide: 8800 / 2^13 is 1.07 K, so a 14th midpoint
// is evaluated, and 8800 / 2^14 is 0.54 K, which ends it. That coarser grid is why the result is
// 7068.8 and not the 7068.6 of mul2temp_display.
TEST(Rgb2TempProraw, FindsDisplayWhiteIn14Evaluations) {
    double white[3] = {1, 1, 1};
    double temperature = 0, tint = 0;
    rgb2temp_proraw(white, &temperature, &tint, kLowT, kHighT, kLowTint, kHighTint);
    EXPECT_DIGITS(temperature, "7068.8");
    EXPECT_DIGITS(tint, "1.0614");
    // The 14th midpoint is reported.
    EXPECT_TRUE(isMidpointAfterHalvings(temperature, kLowT, kHighT, 14)) << temperature;
}

TEST(Rgb2TempProraw, ClampsTheDefaultOfNarrowBoundsIntoThem) {
    const struct {
        double lowest, highest, expected;
    } cases[] = {{8000, 8000.5, 8000}, {3000, 3000.5, 3000.5}, {6000, 7000, 6000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lowest);
        // The third case is a real search: white (1, 1, 1) lies above 7000 K.
        double white[3] = {1, 1, 1};
        double temperature = 0, tint = 0;
        rgb2temp_proraw(white, &temperature, &tint, c.lowest, c.highest, kLowTint, kHighTint);
        // Bounds this close skip the search, and the default of 6500 K is clamped: up to 8000 for
        // 8000 to 8000.5, down to 3000.5 for 3000 to 3000.5. In the wider case the match near 7069
        // K is out of reach, so the halving closes in on the upper bound.
        if (c.highest - c.lowest <= 1) {
            EXPECT_EQ(temperature, c.expected);
        } else {
            EXPECT_NEAR(temperature, c.highest, 1);
        }
    }
}

// The 6500 is returned even when it lies outside the bounds, so the caller has to clamp it.
// Reversed bounds count as narrow as well, since 4000 - 5000 is below 1.
TEST(FindTemperatureFromUv, ReportsTheDefaultForBoundsAtMostOneKelvinApart) {
    EXPECT_EQ(find_temperature_from_uv(0.2, 0.3, 8000, 8000.5), 6500);
    EXPECT_EQ(find_temperature_from_uv(0.2, 0.3, 100, 100), 6500);
    EXPECT_EQ(find_temperature_from_uv(0.2, 0.3, 5000, 4000), 6500);
}

TEST(FindTemperatureFromUv, MatchesULeavingVAside) {
    const struct {
        double u;
        double near;
    } cases[] = {{0.2438, 3200}, {0.2004, 6500}, {0.1880, 11900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.u);
        const double found = find_temperature_from_uv(c.u, 0, kLowT, kHighT);
        // The u values carry four decimals, and u changes slowly at the hot end: from 6500 K to
        // 12000 K it falls by 0.0125, on average 0.0001 per 44 K. Hence the wide tolerance.
        EXPECT_NEAR(found, c.near, 100);
        // Changing v from 0 to 0.9 must not move the result by a single bit.
        EXPECT_EQ(find_temperature_from_uv(c.u, 0.9, kLowT, kHighT), found);
        EXPECT_TRUE(isMidpointAfterHalvings(found, kLowT, kHighT, 14)) << found;
    }
}

// Even a neutral input does not give three ones: the multipliers are relative to green, with red a
// little above 1 and blue below it.
TEST(AwbProraw, BalancesDisplayWhite) {
    double white[3] = {1, 1, 1};
    double m[3];
    awb_proraw(white, m, kLowT, kHighT, kLowTint, kHighTint);
    EXPECT_DIGITS(m[0], "1.037");
    EXPECT_EQ(m[1], 1.0);
    EXPECT_DIGITS(m[2], "0.930");
}

TEST(DisplayModel, TreatsAColourWithoutLuminanceAsTheFallbackPoint) {
    // X + 15Y + 3Z below 1e-5, whether zero or negative, stands for (0.19783, 0.46833),
    // which lies far on the green side of the locus.
    const double fallbackTemperature = find_temperature_from_uv(0.19783, 0.46833, kLowT, kHighT);
    // The locus normal points towards lower v, so a point with a much higher v than the locus has
    // a negative distance. This one is far enough out that the tint below ends at its upper bound.
    EXPECT_LT(compute_duv(0.19783, 0.46833, fallbackTemperature), -0.025);
    // Chromaticity is a quotient over that sum, so black would have none without the substitute.
    for (double level : {0.0, -1.0, 1e-7}) {
        SCOPED_TRACE(level);
        double colour[3] = {level, level, level};
        double temperature = 0, tint = 0;
        rgb2temp_proraw(colour, &temperature, &tint, kLowT, kHighT, kLowTint, kHighTint);
        EXPECT_EQ(temperature, fallbackTemperature);
        EXPECT_EQ(tint, kHighTint);
    }
}

} // namespace
