// Degenerate input to every white-balance conversion: zeros, negatives, NaN,
// infinities and odd bounds must end (no endless search), must not crash, and
// must keep the results that the bounds promise.

#include <Dravik/ColorTemperature.h>
#include <Dravik/DVKRawDevelop.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Runs the conversions over grids of special values and over search ranges that are infinite, NaN,
// reversed or empty. Where a result is guaranteed it is asserted; the remaining calls only have to
// return, so an endless search shows up as a test that never finishes. The spectral functions come
// first, then the display functions, and last DVKRawDevelop, which is tried with both raw data
// types that select between them. The spectral tests also swap an identity camera matrix for an
// all-zero one.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSpecialValues[] = {0, -0.0, -1, 1e-300, 1e300, -1e300, kInf, -kInf, kNaN};

// Passes X, Y and Z straight to the first three channels, so a degenerate value reaches the
// conversion unmixed; the fourth channel stays zero.
float identityCamFromXYZ[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
float identityXYZFromCam[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
float zeroCamFromXYZ[4][3] = {};
float zeroXYZFromCam[3][4] = {};

// NaN fails every ordered comparison, so it has to be admitted explicitly. It is tolerated for the
// tint only; temperatures are compared directly, which rejects NaN.
bool insideOrNaN(double value, double lowest, double highest) {
    return std::isnan(value) || (value >= lowest && value <= highest);
}

TEST(DegenerateInput, SpectralColoursStayInsideTheBounds) {
    // Nine values against three give 27 combinations, with the first and third components equal.
    for (double a : kSpecialValues)
        for (double b : {0.0, 1.0, kNaN}) {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            double temperature = 0, tint = 0;
            XYZ_to_temperature({a, b, a}, &temperature, &tint, 3200, 12000, 0.5f, 1.5f);
            EXPECT_GE(temperature, 3200);
            EXPECT_LE(temperature, 12000);
            EXPECT_TRUE(insideOrNaN(tint, 0.5, 1.5));

            double rgb[3] = {a, b, a};
            rgb2temp(rgb, &temperature, &tint, 3200, 12000, 0.5f, 1.5f);
            EXPECT_GE(temperature, 3200);
            EXPECT_LE(temperature, 12000);
            EXPECT_TRUE(insideOrNaN(tint, 0.5, 1.5));

            // In IEEE arithmetic 1e300 narrows to infinity and 1e-300 to zero, so the float
            // functions see fewer distinct values than the double ones.
            const float m = static_cast<float>(a);
            float multipliers[4] = {m, static_cast<float>(b), m, m};
            // The zero matrix wipes out finite input and turns infinite input into NaN, since 0
            // times infinity is NaN. The temperature must stay inside the bounds even then.
            for (auto* xyzFromCam : {identityXYZFromCam, zeroXYZFromCam}) {
                mul2temp(multipliers, &temperature, &tint, xyzFromCam, 3200, 12000, 0.5f, 1.5f);
                EXPECT_GE(temperature, 3200);
                EXPECT_LE(temperature, 12000);
            }
        }
}

TEST(DegenerateInput, SpectralSearchEndsForAnyBounds) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    // Doubles near 1e20 lie 16384 apart, so a search that waits for a bracket of 1 K would never
    // finish there.
    const struct {
        float lowest, highest;
    } cases[] = {
        {3200, inf}, {-inf, 12000}, {-inf, inf}, {nan, 12000}, {3200, nan}, {-big, big},
        // Ends more than 1 K apart but adjacent once widened: the bracket cannot be split further.
        {1e20f, std::nextafter(1e20f, inf)}, {12000, 3200}, {-5000, -1000}, {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lowest << " to " << c.highest);
        double temperature = 0, tint = 0;
        // The colour is an ordinary D65 white, which leaves the bounds as the only unusual input.
        XYZ_to_temperature({95.047, 100, 108.883}, &temperature, &tint, c.lowest, c.highest, 0.5f, 1.5f);
        // Only finite, ordered bounds promise a result between them. For 0 to 0 the temperature
        // must therefore be exactly 0, while for 12000 to 3200 the call merely has to return.
        if (std::isfinite(c.lowest) && std::isfinite(c.highest) && c.lowest <= c.highest) {
            EXPECT_TRUE(temperature >= c.lowest && temperature <= c.highest) << temperature;
        }
        double multipliers[4];
        temp2mul(5000, 1, multipliers, identityCamFromXYZ, c.lowest, c.highest);
    }
}

// Most results are discarded, because for such input returning at all is the requirement.
TEST(DegenerateInput, SpectralFunctionsPassDegenerateValuesThrough) {
    for (double value : kSpecialValues) {
        SCOPED_TRACE(value);
        CIExyY white{};
        whitePointFromTemp(&white, value);
        spd_blackbody(550, value);
        spd_daylight(550, value);
        spectrum_to_XYZ(value, spd_blackbody);
        temperature_to_XYZ(value, 3200, 12000);
        double multipliers[4];
        temp2mul(value, 1, multipliers, identityCamFromXYZ, 3200, 12000);
        temp2mul(5000, value, multipliers, identityCamFromXYZ, 3200, 12000);
        temp2mul(5000, 1, multipliers, zeroCamFromXYZ, 3200, 12000);
        // Division of a positive number by zero gives positive infinity, whereas 0 / 0 would give
        // NaN; the test pins the former.
        EXPECT_EQ(multipliers[0], kInf);
        xyz2mul({value, value, value}, multipliers, identityCamFromXYZ);
    }
}

TEST(DegenerateInput, DisplayResultsStayInsideTheBounds) {
    for (double a : kSpecialValues)
        for (double b : {0.0, 1.0, kNaN}) {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            const float m = static_cast<float>(a);
            float multipliers[3] = {m, static_cast<float>(b), m};
            double temperature = 0, tint = 0;
            mul2temp_display(multipliers, &temperature, &tint, 3200, 12000, 0.5, 1.5);
            EXPECT_GE(temperature, 3200);
            EXPECT_LE(temperature, 12000);
            EXPECT_TRUE(insideOrNaN(tint, 0.5, 1.5));

            double colour[3] = {a, b, a};
            rgb2temp_proraw(colour, &temperature, &tint, 3200, 12000, 0.5, 1.5);
            EXPECT_GE(temperature, 3200);
            EXPECT_LE(temperature, 12000);
            EXPECT_TRUE(insideOrNaN(tint, 0.5, 1.5));

            double gains[3];
            awb_proraw(colour, gains, 3200, 12000, 0.5, 1.5);
            // Green is the reference channel, so its gain is exactly 1 even when the colour holds
            // NaN or infinity.
            EXPECT_EQ(gains[1], 1.0);
            temp2mul_display(a, b, gains, 3200, 12000, 0.5, 1.5);
            EXPECT_EQ(gains[1], 1.0);
            compute_duv(a, b, a);
            find_temperature_from_uv(a, b, 3200, 12000);
        }
}

TEST(DegenerateInput, DisplaySearchesEndForAnyBounds) {
    const double big = std::numeric_limits<double>::max();
    const struct {
        double lowest, highest;
    } cases[] = {{3200, kInf}, {-kInf, kInf}, {kNaN, 12000}, {-big, big}, {12000, 3200}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lowest << " to " << c.highest);
        float multipliers[3] = {1, 1, 1};
        double colour[3] = {1, 1, 1};
        // Left uninitialised because they only receive output; nothing reads them afterwards.
        double temperature, tint, gains[3];
        mul2temp_display(multipliers, &temperature, &tint, c.lowest, c.highest, 0.5, 1.5);
        rgb2temp_proraw(colour, &temperature, &tint, c.lowest, c.highest, 0.5, 1.5);
        awb_proraw(colour, gains, c.lowest, c.highest, 0.5, 1.5);
        // The same odd pair also serves as the tint range, so NaN to 12000 is tried for both
        // quantities in one call.
        temp2mul_display(6500, 1, gains, c.lowest, c.highest, c.lowest, c.highest);
    }
}

TEST(DegenerateInput, DevelopObjectAnswersOnBothPaths) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0, -1, inf, -inf, nan, 1e30f};
    // The fourth channel repeats the second, like a sensor with two green channels.
    const float cam[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}};
    // Type 0 takes the camera matrix path and type 2 the display path.
    for (std::int32_t rawDataType : {0, 2}) {
        DVKRawDevelop develop;
        develop.updateConversionMatrixWithCam2XYZ(cam);
        develop.updateRawDataType(rawDataType);
        for (float value : values) {
            SCOPED_TRACE(testing::Message() << "type " << rawDataType << ", " << value);
            const simd_float4 lanes{{value, 1, value, value}};
            const simd_float2 found = develop.kelvinTemperatureFromWhiteBalanceMultiplier(lanes);
            // No bound has been set yet, so 3200 and 12000 are the limits that a new object starts
            // with.
            EXPECT_GE(found[0], 3200);
            EXPECT_LE(found[0], 12000);
            EXPECT_GE(develop.kelvinTemperatureFromRGBColor(lanes)[0], 3200);
            // The green lane must stay exactly 1 even where red and blue are not finite.
            EXPECT_EQ(develop.whiteBalanceMultiplierFromKelvinTemperature(value, value)[1], 1.0f);
            EXPECT_EQ(develop.whiteBalanceMultiplierFromKelvinTemperature(5000, value)[3], 1.0f);
            EXPECT_EQ(develop.AWBMultiplierFromGrayRGB(lanes)[1], 1.0f);
        }
        // Odd bounds, including ones that do not straddle 5400 K.
        for (float bound : values) {
            // The object is not reset between passes, so each lowest bound first meets the highest
            // bound of the pass before. After the pass with 0, for example, -1 is set as the
            // lowest against a highest of 0, which gives mixed and reversed pairs as well as equal
            // ones.
            develop.setLowestTemperature(bound);
            develop.whiteBalanceMultiplierFromKelvinTemperature(5400, 1);
            develop.kelvinTemperatureFromWhiteBalanceMultiplier({{2, 1, 1.5f, 1}});
            develop.setHighestTemperature(bound);
            develop.whiteBalanceMultiplierFromKelvinTemperature(5400, 1);
            develop.kelvinTemperatureFromRGBColor({{1, 1, 1, 0}});
        }
    }
}

} // namespace
