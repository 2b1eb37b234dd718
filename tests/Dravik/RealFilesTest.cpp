// Real camera files opened and unpacked by the develop object, checked against
// what exiftool reads from the same files.

#include "ExifTool.h"
#include "FileBytes.h"
#include "RealFileLocations.h"

#include <Dravik/DVKRawDevelop.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tests::dravik::exifToolTags;
using tests::helpers::kCanonEos30dRaw;
using tests::dravik::kSampleDirectory;
using tests::helpers::readFileBytes;
using tests::dravik::tagNumber;
using tests::dravik::tagNumbers;
using tests::dravik::tagWholeNumber;
using nlohmann::json;

// The decoder keeps single precision while exiftool prints its own rounding of
// the same rational, so the two agree to about a part in a million.
void expectAgrees(double decoderValue, double exifToolValue, std::string_view what) {
    EXPECT_NEAR(decoderValue, exifToolValue, std::abs(exifToolValue) * 1e-6 + 1e-9) << what;
}

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string withoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The decoder normalises names ("Nikon" for "NIKON CORPORATION", "EOS 30D" for
// "Canon EOS 30D"), so its maker begins exiftool's Make and its model is part of
// exiftool's Model, ignoring case.
void expectSameCamera(const DVKRawDevelop& develop, const json& tags) {
    ASSERT_TRUE(develop.deviceMaker().has_value() && develop.deviceModel().has_value());
    ASSERT_FALSE(develop.deviceMaker()->empty() || develop.deviceModel()->empty());
    const std::string make = lowercase(tags.at("Make").get<std::string>());
    const std::string model = lowercase(tags.at("Model").get<std::string>());
    EXPECT_TRUE(make.starts_with(lowercase(*develop.deviceMaker()))) << *develop.deviceMaker() << " vs " << make;
    EXPECT_NE(model.find(lowercase(*develop.deviceModel())), std::string::npos)
        << *develop.deviceModel() << " vs " << model;
}

void expectSameExposure(const DVKRawDevelop& develop, const json& tags, std::string_view apertureTag,
                        std::string_view exposureTag) {
    expectAgrees(develop.ISOSpeed(), tagNumber(tags, "ISO"), "ISO");
    expectAgrees(develop.aperture(), tagNumber(tags, apertureTag), apertureTag);
    expectAgrees(develop.shutter(), tagNumber(tags, exposureTag), exposureTag);
    expectAgrees(develop.focalLen(), tagNumber(tags, "FocalLength"), "FocalLength");
}

// The camera's clock, read back the way the decoder read it (as this
// machine's local time), gives exiftool's DateTimeOriginal to the second.
void expectSameClock(const DVKRawDevelop& develop, const json& tags) {
    if (!tags.contains("DateTimeOriginal")) return;
    ASSERT_TRUE(develop.timestamp().has_value());
    const auto seconds = static_cast<std::time_t>(*develop.timestamp());
    std::tm clock{};
    ASSERT_NE(localtime_r(&seconds, &clock), nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &clock);
    EXPECT_EQ(text, tags.at("DateTimeOriginal").get<std::string>());
}

// Degrees as exiftool gives them, hemisphere letters apart; no position at all
// reads as 0 with empty letters.
void expectSamePosition(const DVKRawDevelop& develop, const json& tags) {
    if (!tags.contains("GPSLatitude")) {
        EXPECT_EQ(develop.gpsLatitude(), 0.0);
        EXPECT_EQ(develop.gpsLongitude(), 0.0);
        EXPECT_EQ(develop.gpsLatref(), "");
        EXPECT_EQ(develop.gpsLongref(), "");
        return;
    }
    EXPECT_NEAR(develop.gpsLatitude(), tagNumber(tags, "GPSLatitude"), 1e-7);
    EXPECT_NEAR(develop.gpsLongitude(), tagNumber(tags, "GPSLongitude"), 1e-7);
    EXPECT_EQ(develop.gpsLatref(), tags.at("GPSLatitudeRef").get<std::string>());
    EXPECT_EQ(develop.gpsLongref(), tags.at("GPSLongitudeRef").get<std::string>());
}

// Camera white-balance levels come as red, green, second green, blue; the
// develop object lists red, green, blue, second green, each over the first green.
void expectAsShotFromRggbLevels(simd_float4 whiteBalance, const std::vector<double>& rggb) {
    ASSERT_EQ(rggb.size(), 4u);
    const auto red = static_cast<float>(rggb[0]);
    const auto green = static_cast<float>(rggb[1]);
    const auto secondGreen = static_cast<float>(rggb[2]);
    const auto blue = static_cast<float>(rggb[3]);
    EXPECT_FLOAT_EQ(whiteBalance[0], red / green);
    EXPECT_FLOAT_EQ(whiteBalance[1], 1.0f);
    EXPECT_FLOAT_EQ(whiteBalance[2], blue / green);
    EXPECT_FLOAT_EQ(whiteBalance[3], secondGreen / green);
}

// A DNG's neutral is the camera's response to white: the multipliers are its
// red and blue reciprocals, with the green value itself in lanes 1 and 3.
void expectAsShotFromNeutral(simd_float4 whiteBalance, const std::vector<double>& neutral) {
    ASSERT_EQ(neutral.size(), 3u);
    expectAgrees(whiteBalance[0], 1 / neutral[0], "red multiplier");
    expectAgrees(whiteBalance[1], neutral[1], "green multiplier");
    expectAgrees(whiteBalance[2], 1 / neutral[2], "blue multiplier");
    expectAgrees(whiteBalance[3], neutral[1], "second green multiplier");
}

// One black level for all channels, or four in the order red, green, second
// green, blue; the develop object's channels are red, green, blue, second green.
void expectSameBlack(simd_ushort4 cblack, const std::vector<double>& levels) {
    ASSERT_TRUE(levels.size() == 1 || levels.size() == 4) << levels.size() << " black levels";
    const auto level = [&](std::size_t i) { return levels.size() == 1 ? levels[0] : levels[i]; };
    EXPECT_EQ(cblack[0], level(0));
    EXPECT_EQ(cblack[1], level(1));
    EXPECT_EQ(cblack[2], level(3));
    EXPECT_EQ(cblack[3], level(2));
}

struct SampleStatistics {
    std::uint16_t largest = 0;
    std::size_t zeros = 0;
};

// Reads every sample, so that a buffer shorter than the frame shows up under
// AddressSanitizer.
SampleStatistics statisticsOf(const std::uint16_t* samples, std::size_t count) {
    SampleStatistics statistics;
    for (std::size_t i = 0; i < count; ++i) {
        statistics.largest = std::max(statistics.largest, samples[i]);
        if (samples[i] == 0) ++statistics.zeros;
    }
    return statistics;
}

void expectWholeFrameWithinBitDepth(const DVKRawDevelop& develop, const std::uint16_t* samples) {
    ASSERT_EQ(develop.rawDataType(), 0);
    ASSERT_GT(develop.bps(), 0);
    ASSERT_LE(develop.bps(), 16);
    const SampleStatistics statistics = statisticsOf(samples, develop.rawWidth() * develop.rawHeight());
    EXPECT_LT(statistics.largest, 1u << develop.bps());
}

std::string sampleSkipMessage() {
    return "no real camera files at " + kSampleDirectory.string() + " (the shared samples directory)";
}

// --- The Canon EOS 30D file -------------------------------------------------

class CanonEos30dRaw : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kCanonEos30dRaw))
            GTEST_SKIP() << kCanonEos30dRaw << " is missing: install rawtran-doc (scripts/install-packages.sh)";
        auto read = exifToolTags(kCanonEos30dRaw);
        if (!read) GTEST_SKIP() << "exiftool is not installed (libimage-exiftool-perl)";
        tags = std::move(*read);
        ASSERT_TRUE(develop.setupWithRawFile(kCanonEos30dRaw.string()));
        samples = develop.unpack();
        ASSERT_NE(samples, nullptr);
    }

    json tags;
    DVKRawDevelop develop;
    const std::uint16_t* samples = nullptr;
};

TEST_F(CanonEos30dRaw, CameraAndExposureAgreeWithExifTool) {
    EXPECT_EQ(develop.deviceMaker(), tags.at("Make").get<std::string>());
    ASSERT_TRUE(develop.deviceMaker() && develop.deviceModel());
    EXPECT_EQ(*develop.deviceMaker() + " " + *develop.deviceModel(), tags.at("Model").get<std::string>());

    expectSameExposure(develop, tags, "FNumber", "ExposureTime");
    ASSERT_TRUE(tags.contains("DateTimeOriginal"));
    expectSameClock(develop, tags);
    expectAgrees(develop.focal(), tagNumber(tags, "FocalLength"), "lens-record focal length");
    // The decoder spaces the lens name differently ("EF-S 18-55mm" for "EF-S18-55mm").
    ASSERT_TRUE(develop.lensModel().has_value());
    EXPECT_EQ(withoutSpaces(*develop.lensModel()), withoutSpaces(tags.at("LensModel").get<std::string>()));
    expectSamePosition(develop, tags);
}

TEST_F(CanonEos30dRaw, FrameAndVisibleAreaFollowCanonSensorBorders) {
    EXPECT_EQ(develop.rawWidth(), tagWholeNumber(tags, "SensorWidth"));
    EXPECT_EQ(develop.rawHeight(), tagWholeNumber(tags, "SensorHeight"));

    // Canon's borders are inclusive pixel positions in the sensor frame.
    const std::uint64_t left = tagWholeNumber(tags, "SensorLeftBorder");
    const std::uint64_t right = tagWholeNumber(tags, "SensorRightBorder");
    const std::uint64_t bottom = tagWholeNumber(tags, "SensorBottomBorder");
    EXPECT_EQ(develop.marginLeft(), left);
    EXPECT_EQ(develop.imageWidth(), right - left + 1);
    EXPECT_EQ(develop.imageWidth(), tagWholeNumber(tags, "ExifImageWidth"));
    // The decoder's crop ends on the same bottom row but starts one row lower
    // than exiftool's top border (20, not 19): 2335 rows where exiftool has 2336.
    EXPECT_EQ(develop.marginTop() + develop.imageHeight() - 1, bottom);
    EXPECT_EQ(develop.marginTop(), 20u);
    EXPECT_EQ(develop.imageHeight(), 2335u);
}

TEST_F(CanonEos30dRaw, WhiteBalanceIsTheAsShotLevelsOverGreen) {
    expectAsShotFromRggbLevels(develop.whiteBalance(), tagNumbers(tags, "WB_RGGBLevelsAsShot"));
}

TEST_F(CanonEos30dRaw, BufferIsTheWholeTwelveBitFrame) {
    EXPECT_EQ(develop.rawDataType(), 0);
    EXPECT_EQ(develop.bps(), 12);
    const SampleStatistics statistics = statisticsOf(samples, develop.rawWidth() * develop.rawHeight());
    // Black sits near 128 on this camera, so no photosite of a real exposure reads 0.
    EXPECT_EQ(statistics.zeros, 0u);
    EXPECT_LE(statistics.largest, 4095);
    EXPECT_GT(statistics.largest, develop.cblack()[0]);
}

// --- The shared sample files ------------------------------------------------

// Where exiftool keeps one value: a tag and, for tags of several numbers, the position.
struct Tag {
    std::string_view name;
    std::size_t index = 0;
};

enum class AsShotSource { NotComparable, RggbLevels, DngNeutral };

struct SampleFile {
    std::string_view name;
    Tag aperture;
    Tag exposure;
    Tag frameWidth, frameHeight;
    Tag visibleWidth, visibleHeight;
    AsShotSource asShot = AsShotSource::NotComparable;
    std::string_view rggbLevelsTag = {};
    // `focal` holds the focal length of the maker's lens record.
    bool lensRecordFocal = false;
    // Empty when the file names no lens: the develop object then names the camera.
    std::string_view lensModelTag = {};
    std::string_view blackLevelTag = {};
    // DNG levels: white above black from WhiteLevel, bit depth from BitsPerSample.
    bool dngLevels = false;
};

std::string testName(std::string_view fileName) {
    std::string name(fileName);
    std::replace_if(name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return name;
}

const SampleFile kUnpackableSamples[] = {
    // A CRW holds the exposure twice; the decoder reads the shot record's target
    // pair, which exiftool calls TargetAperture and TargetExposureTime (its
    // FNumber 5.66 and ExposureTime 5.04 come from the other record). The camera
    // was on auto white balance and stores no as-shot levels that exiftool names.
    {.name = "canon-eos-d30.crw",
     .aperture = {"TargetAperture"},
     .exposure = {"TargetExposureTime"},
     .frameWidth = {"SensorWidth"},
     .frameHeight = {"SensorHeight"},
     .visibleWidth = {"ImageWidth"},
     .visibleHeight = {"ImageHeight"},
     .lensRecordFocal = true},
    {.name = "canon-eos60d_mlvapp_bayer-ljpeg14.dng",
     .aperture = {"FNumber"},
     .exposure = {"ExposureTime"},
     .frameWidth = {"ImageWidth"},
     .frameHeight = {"ImageHeight"},
     .visibleWidth = {"DefaultCropSize", 0},
     .visibleHeight = {"DefaultCropSize", 1},
     .asShot = AsShotSource::DngNeutral,
     .blackLevelTag = "BlackLevel",
     .dngLevels = true},
    // Cut short by its collection: the metadata is complete, the sensor data is not.
    {.name = "sony-slt-a55v_TRUNCATED_gps.arw",
     .aperture = {"FNumber"},
     .exposure = {"ExposureTime"},
     .frameWidth = {"ImageWidth"},
     .frameHeight = {"ImageHeight"},
     .visibleWidth = {"ExifImageWidth"},
     .visibleHeight = {"ExifImageHeight"},
     .asShot = AsShotSource::RggbLevels,
     .rggbLevelsTag = "WB_RGGBLevels",
     .lensModelTag = "LensModel",
     .blackLevelTag = "BlackLevel"},
};

class SampleFiles : public ::testing::TestWithParam<SampleFile> {
protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(kSampleDirectory)) GTEST_SKIP() << sampleSkipMessage();
    }
    std::filesystem::path file() const { return kSampleDirectory / GetParam().name; }
};

TEST_P(SampleFiles, UnpackedValuesAgreeWithExifTool) {
    const SampleFile& sample = GetParam();
    const auto tags = exifToolTags(file());
    if (!tags) GTEST_SKIP() << "exiftool is not installed (libimage-exiftool-perl)";

    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(file().string()));
    const std::uint16_t* samples = develop.unpack();
    ASSERT_NE(samples, nullptr);

    expectSameCamera(develop, *tags);
    expectSameExposure(develop, *tags, sample.aperture.name, sample.exposure.name);
    expectSameClock(develop, *tags);
    expectSamePosition(develop, *tags);
    if (sample.lensRecordFocal) expectAgrees(develop.focal(), tagNumber(*tags, "FocalLength"), "lens-record focal");

    if (sample.lensModelTag.empty()) {
        EXPECT_EQ(develop.lensMake(), develop.deviceMaker());
        EXPECT_EQ(develop.lensModel(), develop.deviceModel());
    } else {
        EXPECT_EQ(develop.lensModel(), tags->at(std::string(sample.lensModelTag)).get<std::string>());
    }

    EXPECT_EQ(develop.rawWidth(), tagWholeNumber(*tags, sample.frameWidth.name, sample.frameWidth.index));
    EXPECT_EQ(develop.rawHeight(), tagWholeNumber(*tags, sample.frameHeight.name, sample.frameHeight.index));
    EXPECT_EQ(develop.imageWidth(), tagWholeNumber(*tags, sample.visibleWidth.name, sample.visibleWidth.index));
    EXPECT_EQ(develop.imageHeight(), tagWholeNumber(*tags, sample.visibleHeight.name, sample.visibleHeight.index));

    if (sample.asShot == AsShotSource::RggbLevels)
        expectAsShotFromRggbLevels(develop.whiteBalance(), tagNumbers(*tags, sample.rggbLevelsTag));
    if (sample.asShot == AsShotSource::DngNeutral)
        expectAsShotFromNeutral(develop.whiteBalance(), tagNumbers(*tags, "AsShotNeutral"));

    if (!sample.blackLevelTag.empty()) expectSameBlack(develop.cblack(), tagNumbers(*tags, sample.blackLevelTag));
    if (sample.dngLevels) {
        EXPECT_EQ(develop.white() + develop.cblack()[0], tagWholeNumber(*tags, "WhiteLevel"));
        EXPECT_EQ(static_cast<std::uint64_t>(develop.bps()), tagWholeNumber(*tags, "BitsPerSample"));
    }

    expectWholeFrameWithinBitDepth(develop, samples);
}

// Bytes handed over with shared ownership give what the file path gives, and
// the develop object keeps them alive after the caller lets go.
TEST_P(SampleFiles, BytesInMemoryUnpackLikeTheFile) {
    DVKRawDevelop fromFile;
    ASSERT_TRUE(fromFile.setupWithRawFile(file().string()));
    const std::uint16_t* fileSamples = fromFile.unpack();
    ASSERT_NE(fileSamples, nullptr);

    DVKRawDevelop fromBytes;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(readFileBytes(file()));
    ASSERT_TRUE(fromBytes.setupWithRawData(std::move(bytes)));
    const std::uint16_t* byteSamples = fromBytes.unpack();
    ASSERT_NE(byteSamples, nullptr);

    ASSERT_EQ(fromBytes.rawWidth(), fromFile.rawWidth());
    ASSERT_EQ(fromBytes.rawHeight(), fromFile.rawHeight());
    EXPECT_EQ(fromBytes.imageWidth(), fromFile.imageWidth());
    EXPECT_EQ(fromBytes.imageHeight(), fromFile.imageHeight());
    EXPECT_EQ(fromBytes.marginTop(), fromFile.marginTop());
    EXPECT_EQ(fromBytes.marginLeft(), fromFile.marginLeft());
    EXPECT_EQ(fromBytes.whiteBalance(), fromFile.whiteBalance());
    EXPECT_EQ(fromBytes.cblack(), fromFile.cblack());
    EXPECT_EQ(fromBytes.deviceModel(), fromFile.deviceModel());
    EXPECT_EQ(std::memcmp(byteSamples, fileSamples, fromFile.rawWidth() * fromFile.rawHeight() * sizeof *fileSamples),
              0);
}

INSTANTIATE_TEST_SUITE_P(RealCameras, SampleFiles, ::testing::ValuesIn(kUnpackableSamples),
                         [](const auto& testCase) { return testName(testCase.param.name); });

// The NEF was cut inside its sensor data: it opens, its unpack fails, and the
// failure releases the decoder, so the same object takes a file again.
TEST(TruncatedNikonRaw, OpensButFailsToUnpackAndReleasesTheDecoder) {
    if (!std::filesystem::is_directory(kSampleDirectory)) GTEST_SKIP() << sampleSkipMessage();
    const std::string nef = (kSampleDirectory / "nikon-d7100_TRUNCATED.nef").string();

    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(nef));
    EXPECT_EQ(develop.unpack(), nullptr);
    EXPECT_EQ(develop.rawWidth(), 0u);
    EXPECT_FALSE(develop.deviceModel().has_value());
    EXPECT_EQ(develop.unpack(), nullptr);
    EXPECT_TRUE(develop.setupWithRawFile(nef));
}

} // namespace
