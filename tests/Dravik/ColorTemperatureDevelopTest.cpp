// The develop object's white-balance conversions on both models.

#include "CameraFiles.h"
#include "ColorTemperatureTestDigits.h"

#include <Dravik/ColorTemperature.h>
#include <Dravik/DVKRawDevelop.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// A genuine Canon EOS 30D raw from Debian's rawtran-doc package.
const std::string kCanonRaw = tests::helpers::kCanonEos30dRaw.string();

// Camera matrices that are each other's inverse: camera channels X, Y, Z and
// an unused fourth channel.
constexpr float kIdentityCamFromXYZ[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

// Raw data type 2 sends the multiplier conversions through the display model, including the
// temperature shift that the tests below measure.
DVKRawDevelop linearDevelop() {
    DVKRawDevelop develop;
    develop.updateRawDataType(2);
    return develop;
}

// Leaves the raw data type at its initial value, which selects the camera matrix path.
DVKRawDevelop identityCameraDevelop() {
    DVKRawDevelop develop;
    develop.updateConversionMatrixWithCam2XYZ(kIdentityCamFromXYZ);
    return develop;
}

simd_float4 gray(float level) { return {{level, level, level, 0}}; }

// Display multipliers normalised as the develop object returns them.
simd_float4 displayMultipliers(double temperature, double tint, const DVKRawDevelop& bounds) {
    // Uses the bounds of the object under test, so that both sides clamp alike. The division by
    // green is done in double before narrowing, and the fourth lane is fixed at 1, which lets
    // callers compare for exact equality.
    double m[3];
    temp2mul_display(temperature, tint, m, bounds.lowestTemperature(), bounds.highestTemperature(), bounds.lowestTint(),
                     bounds.highestTint());
    return {{static_cast<float>(m[0] / m[1]), 1, static_cast<float>(m[2] / m[1]), 1}};
}

// The temperature that the display model reads back from the multipliers of `temperature`.
float displayRoundTrip(const DVKRawDevelop& develop, float temperature) {
    // Only the forward conversion applies the shift and the way back does not undo it. The result
    // is therefore the shifted and clamped temperature, not the one passed in.
    return develop.kelvinTemperatureFromWhiteBalanceMultiplier(
        develop.whiteBalanceMultiplierFromKelvinTemperature(temperature, 1))[0];
}

TEST(DevelopWhiteBalance, LinearDataShifts5400KTo6400K) {
    const DVKRawDevelop develop = linearDevelop();
    const simd_float4 m = develop.whiteBalanceMultiplierFromKelvinTemperature(5400, 1);
    EXPECT_DIGITS(m[0], "0.9481");
    EXPECT_EQ(m[1], 1.0f);
    EXPECT_DIGITS(m[2], "0.9686");
    EXPECT_EQ(m[3], 1.0f);

    const simd_float2 back = develop.kelvinTemperatureFromWhiteBalanceMultiplier(m);
    EXPECT_DIGITS(back[0], "6400");
    EXPECT_NEAR(back[1], 1, 1e-5);
}

// The shift is 1000 K at 5400 K and falls to zero at a distance equal to the nearer bound's. With
// 3200 K to 12000 K the distances are 2200 and 6600, so the bump covers 3200 K to 7600 K. At 4300
// K, half way out, the shift is 707.1 K, which is 1000 divided by the square root of 2, and gives
// 5007.1. Beyond the bump only clamping acts, as for 20000 K, which reads back as 12000.
TEST(DevelopWhiteBalance, LinearDataShiftIsABumpBetweenTheNearerBoundDistances) {
    const struct {
        float lowestTemperature;
        float temperature;
        const char* readBack;
    } cases[] = {
        {3200, 5400, "6400"},   {3200, 4300, "5007.1"}, {3200, 6500, "7207.1"}, {3200, 3200, "3200"},
        {3200, 7600, "7600"},   {3200, 9000, "9000"},   {3200, 20000, "12000"}, {3200, 1000, "3200"},
        // With the lowest bound at 4000 K the bump spans 4000 K to 6800 K.
        {4000, 5400, "6400"},   {4000, 6800, "6800"},   {4000, 7000, "7000"},   {4000, 3900, "4000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.temperature << " K, lowest " << c.lowestTemperature);
        // A new object for each case keeps one case's lowest bound out of the next.
        DVKRawDevelop develop = linearDevelop();
        develop.setLowestTemperature(c.lowestTemperature);
        EXPECT_DIGITS(displayRoundTrip(develop, c.temperature), c.readBack);
    }
    DVKRawDevelop narrowed = linearDevelop();
    narrowed.setLowestTemperature(4000);
    // Just 100 K inside the upper edge at 6800 K the shift must still exceed 10 K, so the bump may
    // not end early.
    EXPECT_GT(displayRoundTrip(narrowed, 6700), 6710);
}

TEST(DevelopWhiteBalance, LinearDataMatchesTheDisplayModelWhereTheShiftIsZero) {
    const DVKRawDevelop develop = linearDevelop();
    const struct {
        float temperature;
        double modelTemperature;
    } cases[] = {{3200, 3200}, {7600, 7600}, {20000, 12000}};
    // The first two temperatures are the ends of the bump, 5400 K minus and plus 2200 K. The third
    // lies far outside and is clamped to the upper bound. Equality is exact, so no remainder of
    // the shift may be left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        EXPECT_EQ(develop.whiteBalanceMultiplierFromKelvinTemperature(c.temperature, 1),
                  displayMultipliers(c.modelTemperature, 1, develop));
    }
}

// A bound at 5400 K leaves a distance of zero on that side, and bounds wholly above or below it
// leave no room for a bump. The temperatures all lie inside their bounds, so clamping cannot hide
// a shift.
TEST(DevelopWhiteBalance, LinearDataWithoutBoundsOnBothSidesOf5400KIsNotShifted) {
    const struct {
        float lowest, highest, temperature;
    } cases[] = {{5400, 12000, 6000}, {6000, 12000, 7000}, {3200, 5400, 5000}, {3200, 5000, 4500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lowest << " to " << c.highest);
        DVKRawDevelop develop = linearDevelop();
        develop.setLowestTemperature(c.lowest);
        develop.setHighestTemperature(c.highest);
        const simd_float4 m = develop.whiteBalanceMultiplierFromKelvinTemperature(c.temperature, 1);
        EXPECT_EQ(m, displayMultipliers(c.temperature, 1, develop));
    }
}

TEST(DevelopWhiteBalance, CameraPathRoundTripsOutsideThe4000KBand) {
    const DVKRawDevelop develop = identityCameraDevelop();
    // No temperature near 4000 K is tried, so nothing is claimed about the round trip there.
    for (float temperature : {3300.0f, 5000.0f, 6500.0f, 11000.0f}) {
        SCOPED_TRACE(temperature);
        const simd_float4 m = develop.whiteBalanceMultiplierFromKelvinTemperature(temperature, 1);
        EXPECT_EQ(m[1], 1.0f);
        EXPECT_EQ(m[3], 1.0f);
        const simd_float2 back = develop.kelvinTemperatureFromWhiteBalanceMultiplier(m);
        EXPECT_NEAR(back[0], temperature, 1);
        EXPECT_DIGITS(back[1], "1.000");
    }
}

// The upper tint bound is 1.5, so a tint of 2 tells the directions apart. If the forward
// conversion clamped it, its multipliers would equal those of 1.5; the way back must reduce the
// same multipliers to 1.5.
TEST(DevelopWhiteBalance, CameraPathUsesTheTintUnclampedButClampsTheTintItReturns) {
    const DVKRawDevelop develop = identityCameraDevelop();
    const simd_float4 plain = develop.whiteBalanceMultiplierFromKelvinTemperature(6000, 1);
    const simd_float4 green = develop.whiteBalanceMultiplierFromKelvinTemperature(6000, 2);
    const simd_float4 clamped = develop.whiteBalanceMultiplierFromKelvinTemperature(6000, 1.5f);
    // Doubling the reference luminance doubles red and blue relative to green.
    EXPECT_FLOAT_EQ(green[0], 2 * plain[0]);
    EXPECT_FLOAT_EQ(green[2], 2 * plain[2]);
    EXPECT_NE(green, clamped);
    EXPECT_EQ(develop.kelvinTemperatureFromWhiteBalanceMultiplier(green)[1], 1.5f);
}

// The same gray gives one answer for types 0 and 1 and another for type 2, which shows that the
// type alone picks the model for colours.
TEST(DevelopWhiteBalance, ColourTemperatureDependsOnTheRawDataType) {
    const struct {
        std::int32_t rawDataType;
        const char *temperature, *tint;
    } cases[] = {{0, "6503", "0.9999"}, {1, "6503", "0.9999"}, {2, "7068.8", "1.061"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rawDataType);
        DVKRawDevelop develop;
        develop.updateRawDataType(c.rawDataType);
        const simd_float2 found = develop.kelvinTemperatureFromRGBColor(gray(1));
        EXPECT_DIGITS(found[0], c.temperature);
        EXPECT_DIGITS(found[1], c.tint);
    }
}

// Unlike the colour temperature, these multipliers must be the same for all three types.
TEST(DevelopWhiteBalance, AutomaticWhiteBalanceAlwaysUsesTheDisplayModel) {
    for (std::int32_t rawDataType : {0, 1, 2}) {
        SCOPED_TRACE(rawDataType);
        DVKRawDevelop develop;
        develop.updateRawDataType(rawDataType);
        const simd_float4 m = develop.AWBMultiplierFromGrayRGB(gray(1));
        EXPECT_DIGITS(m[0], "1.037");
        EXPECT_EQ(m[1], 1.0f);
        EXPECT_DIGITS(m[2], "0.930");
        EXPECT_EQ(m[3], 1.0f);
    }
}

TEST(DevelopWhiteBalance, ReadsTheBoundsAtEachCall) {
    DVKRawDevelop develop = linearDevelop();
    const simd_float4 d65{{1, 1, 1, 1}};
    EXPECT_DIGITS(develop.kelvinTemperatureFromWhiteBalanceMultiplier(d65)[1], "1.0614");
    // The tint range maps the distance from the locus: D65 sits 0.1228 of the
    // half-range towards green whatever the range.
    develop.setLowestTint(0);
    // With the tint range 0.5 to 1.5 the result was 1 + 0.1228 * 0.5 = 1.0614. The range 0 to 4
    // has its centre at 2 and a half-range of 2, so the same colour now gives 2 + 0.1228 * 2,
    // about 2.246.
    develop.setHighestTint(4);
    EXPECT_DIGITS(develop.kelvinTemperatureFromWhiteBalanceMultiplier(d65)[1], "2.246");

    EXPECT_DIGITS(develop.kelvinTemperatureFromRGBColor(gray(1))[0], "7068.8");
    // Lies above the 7068.8 K just found, so the search is driven to its lower end.
    develop.setLowestTemperature(7500);
    // The search ends at its last midpoint, within 1 K of the lowest bound.
    EXPECT_NEAR(develop.kelvinTemperatureFromRGBColor(gray(1))[0], 7500, 1);
    // The highest bound is now below the lowest, and the highest one decides the result.
    develop.setHighestTemperature(7000);
    EXPECT_EQ(develop.kelvinTemperatureFromRGBColor(gray(1))[0], 7000);
}

// One object never received a matrix and the other got an all-zero one, which has no inverse. Both
// must report NaN for red and blue instead of a plausible number, while the green and fourth lanes
// keep their fixed 1.
TEST(DevelopWhiteBalance, CameraPathWithoutMatricesAnswersNaN) {
    DVKRawDevelop fresh;
    DVKRawDevelop singular;
    const float zero[4][3] = {};
    singular.updateConversionMatrixWithCam2XYZ(zero);
    for (const DVKRawDevelop* develop : {&fresh, &singular}) {
        const simd_float2 found = develop->kelvinTemperatureFromWhiteBalanceMultiplier({{2, 1, 1.5f, 1}});
        EXPECT_TRUE(std::isnan(found[0]));
        EXPECT_TRUE(std::isnan(found[1]));
        const simd_float4 m = develop->whiteBalanceMultiplierFromKelvinTemperature(5000, 1);
        EXPECT_TRUE(std::isnan(m[0]));
        EXPECT_EQ(m[1], 1.0f);
        EXPECT_TRUE(std::isnan(m[2]));
        EXPECT_EQ(m[3], 1.0f);
        // Colours need no camera matrix.
        EXPECT_DIGITS(develop->kelvinTemperatureFromRGBColor(gray(1))[0], "6503");
        EXPECT_DIGITS(develop->AWBMultiplierFromGrayRGB(gray(1))[0], "1.037");
    }
}

// Repeats the camera path checks with the matrices of a real file; each test opens and unpacks it
// in an object of its own.
class DevelopWhiteBalanceOnCanonRaw : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kCanonRaw)) GTEST_SKIP() << kCanonRaw << " is missing (Debian package rawtran-doc)";
        ASSERT_TRUE(develop_.setupWithRawFile(kCanonRaw));
        ASSERT_NE(develop_.unpack(), nullptr);
        // Type 2 would take the display model and leave the camera matrices untested.
        ASSERT_NE(develop_.rawDataType(), 2);
    }
    DVKRawDevelop develop_;
};

TEST_F(DevelopWhiteBalanceOnCanonRaw, AsShotWhiteBalanceLiesInsideTheBounds) {
    const simd_float2 asShot = develop_.kelvinTemperatureFromWhiteBalanceMultiplier(develop_.whiteBalance());
    // Strict comparisons, because a temperature equal to a bound could be a clamped result. The
    // tint may lie on its bounds.
    EXPECT_GT(asShot[0], develop_.lowestTemperature());
    EXPECT_LT(asShot[0], develop_.highestTemperature());
    EXPECT_GE(asShot[1], develop_.lowestTint());
    EXPECT_LE(asShot[1], develop_.highestTint());
}

// A tint of 1.1 rather than the neutral 1 shows that the tint survives the trip too.
TEST_F(DevelopWhiteBalanceOnCanonRaw, CameraMatricesRoundTripTemperatureAndTint) {
    for (float temperature : {3300.0f, 5000.0f, 6500.0f, 11000.0f}) {
        SCOPED_TRACE(temperature);
        const simd_float4 m = develop_.whiteBalanceMultiplierFromKelvinTemperature(temperature, 1.1f);
        // Stops on NaN or infinity before the way back, so a missing matrix is reported as such
        // and not as a wrong temperature.
        ASSERT_TRUE(std::isfinite(m[0]) && std::isfinite(m[2]));
        const simd_float2 back = develop_.kelvinTemperatureFromWhiteBalanceMultiplier(m);
        EXPECT_NEAR(back[0], temperature, 1);
        EXPECT_NEAR(back[1], 1.1f, 1e-3);
    }
}

} // namespace
