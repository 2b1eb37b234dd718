// Shooting metadata of DNG files: exposure, camera and lens names, GPS position.

#include "DevelopFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace tests::helpers;
using tests::dravik::developDng;

TEST(ShootingMetadata, ExposureAndCameraComeFromTheFile) {
    DngDescription d = bayerDng();
    d.exif.iso = 400;
    d.exif.exposureTime = Rational{1, 250};
    d.exif.fNumber = Rational{28, 10};
    d.exif.focalLength = Rational{50, 1};
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    EXPECT_FLOAT_EQ(develop.ISOSpeed(), 400);
    // 1 / 250 s = 0.004 s. The float comparison allows a few units in the last place, as the
    // quotient of a rational need not round like the literal.
    EXPECT_FLOAT_EQ(develop.shutter(), 0.004f);
    EXPECT_FLOAT_EQ(develop.aperture(), 2.8f);
    EXPECT_FLOAT_EQ(develop.focalLen(), 50);
    EXPECT_EQ(develop.focal(), 0.0f); // a DNG without maker notes has no lens focal length
    EXPECT_EQ(develop.bps(), 16);
    // Maker and model are not set above; they come with bayerDng().
    EXPECT_EQ(develop.deviceMaker(), "Tessera");
    EXPECT_EQ(develop.deviceModel(), "Fixture One");
}

// 0xE9 opens a three-byte sequence in UTF-8 and r cannot continue it, so the maker is invalid as a
// whole and is left out instead of being repaired. The model is judged separately and stays.
TEST(ShootingMetadata, CameraNameThatIsNotUtf8IsAbsent) {
    DngDescription d = bayerDng();
    d.make = "Tess\xE9ra"; // Latin-1
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    EXPECT_EQ(develop.deviceMaker(), std::nullopt);
    EXPECT_EQ(develop.deviceModel(), "Fixture One");
}

struct GpsCase {
    const char* name;
    std::optional<GpsPosition> gps;
    double latitude, longitude;
    std::string latref, longref;
};

class GpsPositionOfFile : public testing::TestWithParam<GpsCase> {};

// The numbers carry no direction: a caller who wants signed degrees has to apply S and W. A file
// without a position gives 0 for both numbers, which are also valid coordinates.
TEST_P(GpsPositionOfFile, IsInDecimalDegreesWithTheHemisphereApart) {
    const GpsCase& param = GetParam();
    DngDescription d = bayerDng();
    d.gps = param.gps;
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    // A float near 122 has steps of about 0.0000076, so this tolerance holds only if the value
    // keeps double precision.
    EXPECT_NEAR(develop.gpsLatitude(), param.latitude, 1e-9);
    EXPECT_NEAR(develop.gpsLongitude(), param.longitude, 1e-9);
    EXPECT_EQ(develop.gpsLatref(), param.latref);
    EXPECT_EQ(develop.gpsLongref(), param.longref);
}

// 37 deg 46' 30" = 37.775; 122 deg 25' 9" = 122.41916..; southern and eastern
// hemispheres keep positive numbers.
INSTANTIATE_TEST_SUITE_P(
    Files, GpsPositionOfFile,
    testing::Values(GpsCase{"NorthWest",
                            GpsPosition{{'N', {37, 1}, {46, 1}, {30, 1}}, {'W', {122, 1}, {25, 1}, {9, 1}}}, 37.775,
                            122.0 + 25.0 / 60 + 9.0 / 3600, "N", "W"},
                    GpsCase{"SouthEast",
                            GpsPosition{{'S', {33, 1}, {52, 1}, {3, 2}}, {'E', {151, 1}, {12, 1}, {36, 1}}},
                            33.0 + 52.0 / 60 + 1.5 / 3600, 151.21, "S", "E"},
                    GpsCase{"None", std::nullopt, 0, 0, "", ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The fields ending in Tag are written to the file, and lensMake and lensModel are what the object
// must report; an empty optional means absent on both sides.
struct LensCase {
    const char* name;
    std::optional<std::string> lensMakeTag, lensModelTag;
    std::optional<std::string> lensMake, lensModel;
};

class LensNames : public testing::TestWithParam<LensCase> {};

// The camera names stand in only when both tags are missing. One tag is enough to stop that: with
// a lens make alone the model is absent rather than "Fixture One".
TEST_P(LensNames, FallBackToTheCameraOnlyWithoutAnyLensRecord) {
    const LensCase& param = GetParam();
    DngDescription d = bayerDng();
    d.exif.lensMake = param.lensMakeTag;
    d.exif.lensModel = param.lensModelTag;
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    EXPECT_EQ(develop.lensMake(), param.lensMake);
    EXPECT_EQ(develop.lensModel(), param.lensModel);
}

INSTANTIATE_TEST_SUITE_P(Files, LensNames,
                         testing::Values(LensCase{"BothTags", "Lumen", "Lumen 35mm F2.8", "Lumen", "Lumen 35mm F2.8"},
                                         LensCase{"NoTags", std::nullopt, std::nullopt, "Tessera", "Fixture One"},
                                         LensCase{"LensMakeOnly", "Lumen", std::nullopt, "Lumen", std::nullopt},
                                         LensCase{"LensModelOnly", std::nullopt, "Lumen 35mm F2.8", std::nullopt,
                                                  "Lumen 35mm F2.8"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The first lens names stay with the object, unlike rawWidth(), which follows a later file.
// Reading the lens names of another file therefore takes a new object.
TEST(LensNames, OfAnEarlierFileSurviveCleanupAndTheNextSetup) {
    DngDescription first = bayerDng();
    first.exif.lensMake = "Lumen";
    first.exif.lensModel = "Lumen 35mm F2.8";
    DngDescription second = bayerDng();
    second.exif.lensMake = "Orbis";
    second.exif.lensModel = "Orbis 85mm F1.8";

    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, first), nullptr);
    develop.cleanup();
    ASSERT_NE(developDng(develop, second), nullptr);
    EXPECT_EQ(develop.lensMake(), "Lumen");
    EXPECT_EQ(develop.lensModel(), "Lumen 35mm F2.8");
}

} // namespace
