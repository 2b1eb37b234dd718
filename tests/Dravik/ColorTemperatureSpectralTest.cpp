// The spectral white-balance model, through the library's exported functions.

#include "ColorTemperatureTestDigits.h"

#include <Dravik/ColorTemperature.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The default bounds of a develop object.
constexpr float kLowT = 3200;
// These four bounds are exactly representable as float, so results clamped to them can be compared
// exactly with double values.
constexpr float kHighT = 12000;
constexpr float kLowTint = 0.5f;
constexpr float kHighTint = 1.5f;

// Camera matrices that are each other's inverse: camera channels X, Y, Z and
// an unused fourth channel.
float identityCamFromXYZ[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
// With identity matrices the first three multipliers are simply the reciprocals of the white's X,
// Y and Z. The empty fourth row gives a response of 0 and so an infinite multiplier, which the
// empty fourth column here ignores on the way back.
float identityXYZFromCam[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// True when `temperature` is the midpoint of a bracket reached by `halvings`
// halvings of [low, high]: an odd multiple of (high - low) / 2^halvings above low.
bool isMidpointAfterHalvings(double temperature, double low, double high, int halvings) {
    // An odd count of steps marks a midpoint new at this depth; an even one belongs to an earlier,
    // wider bracket. For bounds 0 to 8 and 3 halvings the step is 1, so 3 passes and 2 fails.
    const double steps = (temperature - low) / std::ldexp(high - low, -halvings);
    return steps == std::floor(steps) && std::fmod(steps, 2) == 1;
}

struct WhitePointCase {
    double temperature;
    const char* x;
    // May be null, which leaves y unchecked.
    const char* y;
};

// On the CIE daylight locus y follows from x as -3x² + 2.87x - 0.275: x = 0.31271 gives 0.32912.
// The two formulas for x meet at 7000 K with a difference only in the seventh digit, so that case
// needs the long figure.
TEST(WhitePointFromTemp, FollowsTheDaylightLocusFormulas) {
    const WhitePointCase cases[] = {
        {6504, "0.31271", "0.32912"},
        // 7000 K still takes the first formula; the second would give 0.3053570.
        {7000, "0.3053574", nullptr},
    };
    for (const WhitePointCase& c : cases) {
        SCOPED_TRACE(c.temperature);
        CIExyY white{0, 0, 0};
        ASSERT_TRUE(whitePointFromTemp(&white, c.temperature));
        EXPECT_DIGITS(white.x, c.x);
        if (c.y != nullptr) {
            EXPECT_DIGITS(white.y, c.y);
        }
        // The function gives a chromaticity only, with luminance fixed at 1.
        EXPECT_EQ(white.Y, 1.0);
    }
}

TEST(WhitePointFromTemp, AcceptsExactlyFourThousandToTwentyFiveThousandKelvin) {
    const struct {
        double temperature;
        bool inRange;
    } cases[] = {{4000, true}, {25000, true}, {3999, false}, {25001, false}, {-6500, false}, {0, false},
                 {kNaN, false}, {std::numeric_limits<double>::infinity(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        // Three distinct negative marks show any write. On refusal the output stays as the caller
        // left it, so the return value must be checked before white is used. The NaN case rules
        // out a test that rejects only "below 4000 or above 25000", because both comparisons are
        // false for NaN.
        CIExyY white{-1, -2, -3};
        EXPECT_EQ(whitePointFromTemp(&white, c.temperature), c.inRange);
        if (!c.inRange) {
            EXPECT_EQ(white.x, -1);
            EXPECT_EQ(white.y, -2);
            EXPECT_EQ(white.Y, -3);
        }
    }
}

// The 560 nm row of the daylight table is 100, 0, 0, so the two temperature-dependent weights are
// multiplied by zero. For that to hold at NaN the weights must still be finite, since NaN times 0
// is NaN; the fixed chromaticity used outside the locus range provides that.
TEST(SpdDaylight, IsExactlyOneHundredAt560NanometresForEveryTemperature) {
    for (double temperature : {2000.0, 4000.0, 6504.0, 25000.0, 40000.0, kNaN}) {
        SCOPED_TRACE(temperature);
        EXPECT_EQ(spd_daylight(560, temperature), 100.0);
    }
}

TEST(SpdDaylight, OutsideTheLocusUsesTheFixedChromaticity) {
    for (unsigned long wavelength : {380UL, 450UL, 700UL, 780UL}) {
        SCOPED_TRACE(wavelength);
        const double fixed = spd_daylight(wavelength, 30000);
        EXPECT_EQ(spd_daylight(wavelength, 1e6), fixed);
        EXPECT_EQ(spd_daylight(wavelength, 3000), fixed);
        // An in-range temperature must differ, or the equalities above would also hold for a
        // function that ignores its temperature.
        EXPECT_NE(spd_daylight(wavelength, 6504), fixed);
    }
}

TEST(SpdDaylight, ReadsTheRowAtOrBelowAndNothingOutsideTheTable) {
    // The table has a row every 5 nm and nothing is interpolated: 562 and 564 fall back to row
    // 560, and 565 starts the next row.
    EXPECT_EQ(spd_daylight(562, 6504), spd_daylight(560, 6504));
    EXPECT_EQ(spd_daylight(564, 6504), spd_daylight(560, 6504));
    EXPECT_NE(spd_daylight(565, 6504), spd_daylight(560, 6504));
    EXPECT_NE(spd_daylight(830, 6504), 0.0);
    // The wavelength is unsigned, so 299 - 300 would wrap to a huge number; the lower end needs
    // its own check before any subtraction. 835 lies one step beyond the last row, 830.
    for (unsigned long wavelength : {0UL, 299UL, 835UL, std::numeric_limits<unsigned long>::max()})
        EXPECT_EQ(spd_daylight(wavelength, 6504), 0.0) << wavelength;
}

TEST(SpdBlackbody, PeaksAtWiensWavelength) {
    // Wien's displacement law puts the peak at 2.897771955e-3 m K / T: 500 nm at 5795.5 K.
    const double temperature = 2.897771955e-3 / 500e-9;
    // The neighbours 5 nm away must both be lower. This holds for power per unit wavelength; a
    // spectrum per unit frequency peaks elsewhere.
    EXPECT_GT(spd_blackbody(500, temperature), spd_blackbody(495, temperature));
    EXPECT_GT(spd_blackbody(500, temperature), spd_blackbody(505, temperature));
    // A hotter black body radiates more at every wavelength, not only at its peak.
    EXPECT_GT(spd_blackbody(500, 6000), spd_blackbody(500, 5000));
}

// Records what the integration asks of its spectrum.
std::vector<unsigned long> askedWavelengths;
std::vector<double> askedTemperatures;
// A plain function has no state of its own, so what it is asked goes into the two vectors at
// namespace scope. They outlive a test, and a test that reads them has to clear them first.
double flatSpectrum(unsigned long wavelength, double temperature) {
    askedWavelengths.push_back(wavelength);
    askedTemperatures.push_back(temperature);
    return 1;
}

TEST(SpectrumToXYZ, SumsTheObserverAt81WavelengthsWithoutAStepFactor) {
    askedWavelengths.clear();
    askedTemperatures.clear();
    const CIEXYZ flat = spectrum_to_XYZ(1234, flatSpectrum);

    // 81 calls reach from 380 to 380 + 5 * 80 = 780 nm. The order counts too, as the loop below
    // compares position by position.
    ASSERT_EQ(askedWavelengths.size(), 81u);
    for (std::size_t i = 0; i < askedWavelengths.size(); ++i) EXPECT_EQ(askedWavelengths[i], 380 + 5 * i);
    for (double temperature : askedTemperatures) EXPECT_EQ(temperature, 1234);
    // A flat spectrum gives the observer's column sums, scaled by the largest (z-bar).
    EXPECT_NEAR(flat.X, 21.371524 / 21.37154, 1e-12);
    // For a spectrum of 1 each sum is just a column of the observer table, so these ratios, both
    // just under 1, check the table and the integration together.
    EXPECT_NEAR(flat.Y, 21.371327 / 21.37154, 1e-12);
    EXPECT_EQ(flat.Z, 1.0);
}

// Which component is largest depends on the colour: Z for daylight at 6504 K, X for a black body
// at 2000 K. Y is therefore not 1 in general, and only ratios between components can be compared
// across temperatures.
TEST(SpectrumToXYZ, ScalesTheLargestComponentToExactlyOne) {
    const struct {
        double temperature;
        SpectralPowerFunction spectrum;
        const char *X, *Y, *Z;
    } cases[] = {
        {6504, spd_daylight, "0.8728", "0.9183", "1.0"},
        {2000, spd_blackbody, "1.0", "0.7847", "0.1140"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        const CIEXYZ white = spectrum_to_XYZ(c.temperature, c.spectrum);
        EXPECT_DIGITS(white.X, c.X);
        EXPECT_DIGITS(white.Y, c.Y);
        EXPECT_DIGITS(white.Z, c.Z);
        // Exact, because a finite non-zero number divided by itself is exactly 1.
        EXPECT_EQ(std::fmax(white.X, std::fmax(white.Y, white.Z)), 1.0);
    }
}

void expectSameXYZ(const CIEXYZ& a, const CIEXYZ& b) {
    EXPECT_EQ(a.X, b.X);
    EXPECT_EQ(a.Y, b.Y);
    EXPECT_EQ(a.Z, b.Z);
}

// 4000 K itself already uses daylight, the lowest temperature whitePointFromTemp accepts, while
// 3999.5 K still uses the black body.
TEST(TemperatureToXYZ, ClampsIntoTheBoundsAndSwitchesToDaylightAt4000K) {
    const struct {
        double temperature;
        double integratedAt;
        SpectralPowerFunction spectrum;
    } cases[] = {
        {20000, 12000, spd_daylight}, {12000, 12000, spd_daylight}, {1000, 3200, spd_blackbody},
        {-5, 3200, spd_blackbody},    {3999.5, 3999.5, spd_blackbody}, {4000, 4000, spd_daylight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        expectSameXYZ(temperature_to_XYZ(c.temperature, kLowT, kHighT), spectrum_to_XYZ(c.integratedAt, c.spectrum));
    }
}

TEST(TemperatureToXYZ, JumpsAt4000K) {
    const CIEXYZ below = temperature_to_XYZ(3999.999, kLowT, kHighT);
    const CIEXYZ at = temperature_to_XYZ(4000, kLowT, kHighT);
    // Ratios are compared because each white is scaled by its own largest component. Z / X drops
    // from 0.638 to 0.612 at the switch although it otherwise grows with temperature, so near 4000
    // K two temperatures can share one ratio.
    EXPECT_DIGITS(below.Z / below.X, "0.638");
    EXPECT_DIGITS(below.Y / below.X, "0.990");
    EXPECT_DIGITS(at.Z / at.X, "0.612");
    EXPECT_DIGITS(at.Y / at.X, "1.003");
}

TEST(XYZToTemperature, FindsD65In14ReferenceEvaluations) {
    double temperature = 0, tint = 0;
    // The input is on a scale of 100 and the references on a scale of 1, which does not matter
    // since only ratios are matched.
    XYZ_to_temperature({95.047, 100, 108.883}, &temperature, &tint, kLowT, kHighT, kLowTint, kHighTint);
    EXPECT_DIGITS(temperature, "6503");
    EXPECT_DIGITS(tint, "1.000");
    // Fourteen halvings leave a bracket of 8800 K / 2^14, whose midpoint is reported.
    EXPECT_TRUE(isMidpointAfterHalvings(temperature, kLowT, kHighT, 15)) << temperature;

    double greenTemperature = 0, greenTint = 0;
    XYZ_to_temperature({95.047, 200, 108.883}, &greenTemperature, &greenTint, kLowT, kHighT, kLowTint, kHighTint);
    // Doubling Y leaves Z / X alone, so the temperature is identical to the last bit. Only the
    // tint sees it, and about 2 is clamped to 1.5.
    EXPECT_EQ(greenTemperature, temperature);
    EXPECT_EQ(greenTint, 1.5);
}

TEST(XYZToTemperature, ReportsTheMiddleOfBoundsAtMostOneKelvinApart) {
    const struct {
        float lowest, highest;
    } cases[] = {{5000, 5001}, {5000, 5000}, {3000, 3000.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lowest);
        // With no search to run, the middle is the answer: 5000.5 for 5000 to 5001, and 3000.25
        // for 3000 to 3000.5.
        const double middle = (static_cast<double>(c.lowest) + c.highest) / 2;
        // A colour on the reference white of the middle has no tint.
        const CIEXYZ onReference = temperature_to_XYZ(middle, c.lowest, c.highest);
        double temperature = 0, tint = 0;
        XYZ_to_temperature(onReference, &temperature, &tint, c.lowest, c.highest, kLowTint, kHighTint);
        EXPECT_EQ(temperature, middle);
        EXPECT_EQ(tint, 1.0);
    }
}

TEST(XYZToTemperature, ClampsTheTintIntoItsBounds) {
    const CIEXYZ white = temperature_to_XYZ(6000, kLowT, kHighT);
    const struct {
        double yScale;
        double tint;
    } cases[] = {{3, 1.5}, {0.1, 0.5}, {1.2, 1.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yScale);
        double temperature = 0, tint = 0;
        // Scaling Y alone moves the colour in tint but not in temperature. Factors 3 and 0.1 hit
        // the bounds, and 1.2 passes through. The tint tolerance allows for a reference white
        // taken up to 1 K away from 6000.
        XYZ_to_temperature({white.X, white.Y * c.yScale, white.Z}, &temperature, &tint, kLowT, kHighT, kLowTint,
                           kHighTint);
        EXPECT_NEAR(temperature, 6000, 1);
        EXPECT_NEAR(tint, c.tint, 1e-3);
    }
}

// Each multiplier is 1 over the matrix row applied to the colour. The second row gives 2 * 0.5 = 1
// and the third 4 * 0.25 = 1; the last gives 1 + 0.5 + 0.25 = 1.75.
TEST(Xyz2Mul, InvertsEachCameraResponse) {
    float camFromXYZ[4][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 4}, {1, 1, 1}};
    double multipliers[4];
    xyz2mul({1, 0.5, 0.25}, multipliers, camFromXYZ);
    EXPECT_EQ(multipliers[0], 1.0);
    EXPECT_EQ(multipliers[1], 1.0);
    EXPECT_EQ(multipliers[2], 1.0);
    EXPECT_EQ(multipliers[3], 1 / 1.75);

    xyz2mul({1, 0.5, 0.25}, multipliers, identityCamFromXYZ);
    // A channel that does not respond yields infinity and not an error, so callers must cope with
    // it.
    EXPECT_EQ(multipliers[3], std::numeric_limits<double>::infinity());
}

// No tint bounds are passed, and 2 and 0.25 are used as they are; a caller that wants limits has
// to clamp first. Tint 2 halves the second multiplier and leaves the others alone.
TEST(Temp2Mul, ScalesOnlyTheReferenceLuminanceByTheUnclampedTint) {
    const CIEXYZ white = temperature_to_XYZ(5000, kLowT, kHighT);
    for (double tint : {1.0, 2.0, 0.25}) {
        SCOPED_TRACE(tint);
        double multipliers[4];
        temp2mul(5000, tint, multipliers, identityCamFromXYZ, kLowT, kHighT);
        EXPECT_EQ(multipliers[0], 1 / white.X);
        EXPECT_EQ(multipliers[1], 1 / (white.Y * tint));
        EXPECT_EQ(multipliers[2], 1 / white.Z);
    }
}

// A kept channel adds its matrix column divided by its multiplier. For 2, 0, -1, 4 that makes X =
// 1/2 + 4/4 = 1.5 and Y = 5/2 + 8/4 = 4.5. Requiring "greater than 0" also drops NaN and negative
// zero; with nothing left the result is 0, 0, 0.
TEST(Mul2Xyz, DropsChannelsWhoseMultiplierIsNotPositive) {
    float xyzFromCam[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float multipliers[4];
        double X, Y, Z;
    } cases[] = {
        {{2, 0, -1, 4}, 1.5, 4.5, 7.5},
        {{2, nan, -0.0f, 4}, 1.5, 4.5, 7.5},
        {{1, 1, 1, 1}, 10, 26, 42},
        {{0, 0, 0, 0}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const CIEXYZ white = mul2xyz(c.multipliers, xyzFromCam);
        EXPECT_EQ(white.X, c.X);
        EXPECT_EQ(white.Y, c.Y);
        EXPECT_EQ(white.Z, c.Z);
    }
}

// Around the switch from black body to daylight the same Z / X occurs on both sides, and the
// search may settle on the other one: 3950 K returns as 4051 and 4000 K as 3900. The tint then
// makes up for the different Y.
TEST(Mul2Temp, RoundTripsTemp2MulExceptAroundThe4000KJump) {
    const struct {
        double temperature;
        const char* expectedTemperature;
        const char* expectedTint;
    } cases[] = {
        {3300, nullptr, "1.000"},  {5000, nullptr, "1.000"}, {6500, nullptr, "1.000"}, {11000, nullptr, "1.000"},
        {3950, "4051", "0.982"},   {4000, "3900", "1.018"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        double computed[4];
        temp2mul(c.temperature, 1, computed, identityCamFromXYZ, kLowT, kHighT);
        float multipliers[4];
        // The fourth multiplier is infinite here and stays so as a float; its reciprocal is 0, so
        // the channel adds nothing.
        for (int k = 0; k < 4; ++k) multipliers[k] = static_cast<float>(computed[k]);

        double temperature = 0, tint = 0;
        mul2temp(multipliers, &temperature, &tint, identityXYZFromCam, kLowT, kHighT, kLowTint, kHighTint);
        if (c.expectedTemperature == nullptr) {
            EXPECT_NEAR(temperature, c.temperature, 1);
        } else {
            EXPECT_DIGITS(temperature, c.expectedTemperature);
        }
        EXPECT_DIGITS(tint, c.expectedTint);
    }
}

TEST(Rgb2Xyz, LinearisesSrgbInSinglePrecision) {
    double white[3] = {1, 1, 1};
    const CIEXYZ xyz = rgb2xyz(white);
    EXPECT_DIGITS(xyz.X, "95.05");
    EXPECT_DIGITS(xyz.Y, "100.0");
    EXPECT_DIGITS(xyz.Z, "108.9");
    // Surviving a trip through float unchanged shows that the components were rounded to single
    // precision.
    for (double component : {xyz.X, xyz.Y, xyz.Z}) EXPECT_EQ(static_cast<double>(static_cast<float>(component)), component);

    // At the threshold the linear branch applies: 0.04045 / 12.92 per channel, times 100 in single precision.
    double threshold[3] = {0.04045, 0.04045, 0.04045};
    // The order of roundings is copied step by step, since the results are compared exactly:
    // divide in double, narrow to float, then multiply by 100 in float, giving about 0.3131.
    const double linear = static_cast<float>(static_cast<double>(0.04045f) / 12.92) * 100.0f;
    const CIEXYZ dark = rgb2xyz(threshold);
    // The weighted sum is formed in double and narrowed once at the end.
    EXPECT_EQ(dark.X, static_cast<float>(0.4124 * linear + 0.3576 * linear + 0.1805 * linear));
    EXPECT_EQ(dark.Y, static_cast<float>(0.2126 * linear + 0.7152 * linear + 0.0722 * linear));
    EXPECT_EQ(dark.Z, static_cast<float>(0.0193 * linear + 0.1192 * linear + 0.9505 * linear));

    // Well inside the power branch: mid gray 0.5 is 21.404% linear.
    double gray[3] = {0.5, 0.5, 0.5};
    // ((0.5 + 0.055) / 1.055)^2.4 is 0.21404.
    EXPECT_NEAR(rgb2xyz(gray).Y, 21.404, 1e-3);
}

// The rounded sRGB matrix puts white at 95.05, 100, 108.9, close to the D65 figures used above, so
// the temperature agrees and the tint is off by only about 0.0001.
TEST(Rgb2Temp, PlacesSrgbWhiteNearD65) {
    double white[3] = {1, 1, 1};
    double temperature = 0, tint = 0;
    rgb2temp(white, &temperature, &tint, kLowT, kHighT, kLowTint, kHighTint);
    EXPECT_DIGITS(temperature, "6503");
    EXPECT_DIGITS(tint, "0.9999");
}

} // namespace
