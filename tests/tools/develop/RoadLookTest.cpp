// The looks: the default camera look is fitted to the shot's preview and
// falls back to the standard look, saying why, without one; both are
// brighter than the plain look's scene-linear pixels. The picture files carry
// the shot's metadata as an independent reader (exiftool) sees it in the raw
// file.

#include "CameraFiles.h"
#include "DevelopRun.h"
#include "ExifTool.h"
#include "PictureFileReader.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using common::ScratchDirectory;
using tests::render::ExifSeen;
using tests::render::PictureRead;
using nlohmann::json;
namespace fs = std::filesystem;

bool contains(const json& text, const std::string& words) {
    return text.is_string() && text.get<std::string>().find(words) != std::string::npos;
}

// Mean luminance of an 8-bit picture in sRGB codes (Rec. 709 weights).
double meanLuminance(const PictureRead& picture) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < picture.samples.size(); i += 3)
        sum += 0.2126 * picture.samples[i] + 0.7152 * picture.samples[i + 1] + 0.0722 * picture.samples[i + 2];
    return sum / (static_cast<double>(picture.width) * picture.height);
}

double meanAbsoluteDifference(const PictureRead& a, const PictureRead& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) sum += std::abs(int{a.samples[i]} - int{b.samples[i]});
    return sum / static_cast<double>(a.samples.size());
}

// The picture's EXIF against what exiftool reads from the raw file; the
// picture stands upright, so its orientation is 1. The model is the develop
// object's name for the camera, which exiftool's Model holds.
void expectTheShotsMetadata(const std::optional<ExifSeen>& exif, const json& raw, const json& unpack) {
    ASSERT_TRUE(exif.has_value()) << "no EXIF block";
    EXPECT_EQ(exif->make, raw.at("Make").get<std::string>());
    ASSERT_TRUE(exif->model.has_value());
    EXPECT_EQ(*exif->model, unpack.at("deviceModel").get<std::string>());
    EXPECT_NE(raw.at("Model").get<std::string>().find(*exif->model), std::string::npos) << *exif->model;
    EXPECT_EQ(exif->dateTimeOriginal, raw.at("DateTimeOriginal").get<std::string>());
    ASSERT_TRUE(exif->exposureTime && exif->fNumber && exif->focalLength && exif->iso);
    const double exposure = tests::dravik::tagNumber(raw, "ExposureTime");
    EXPECT_NEAR(*exif->exposureTime, exposure, exposure * 1e-3);
    EXPECT_NEAR(*exif->fNumber, tests::dravik::tagNumber(raw, "FNumber"), 0.01);
    EXPECT_NEAR(*exif->focalLength, tests::dravik::tagNumber(raw, "FocalLength"), 0.01);
    EXPECT_EQ(static_cast<std::uint64_t>(*exif->iso), tests::dravik::tagWholeNumber(raw, "ISO"));
    EXPECT_EQ(exif->orientation, 1);
}

TEST(RoadLook, WithoutAPreviewTheCameraLookFallsBackToStandardAndSaysWhy) {
    const ScratchDirectory dir;
    DngDescription d = shotDng();
    d.preview.reset();
    const fs::path raw = dir.writeFile("shot.dng", writeDng(d));
    const struct {
        const char* options;
        const char* look;
        const char* reasonWords;
    } cases[] = {
        {"", "standard", "preview"},
        {"--look camera", "standard", "there is none"},
        {"--look standard", "standard", "asked for"},
        {"--look plain", "plain", "asked for"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const DevelopRun run = runDevelop(dir.path(), shellQuoted(raw.string()) + " --json --lenses " +
                                                          shellQuoted((dir.path() / "none.ltarchive").string()) +
                                                          " --out " + shellQuoted((dir.path() / "out").string()) + " " +
                                                          c.options);
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_FALSE(stepNamed(run.document(), "preview")["written"].get<bool>());
        const json rendering = stepNamed(run.document(), "rendering");
        EXPECT_EQ(rendering["look"], c.look);
        EXPECT_TRUE(contains(rendering["lookReason"], c.reasonWords)) << rendering["lookReason"];
    }
}

// The Canon raw, developed in its three looks: the camera look (the default,
// as a JPEG), the standard look, and the plain look as a PNG. The picture
// files carry the shot's metadata, the JPEG in its APP1 block, the PNG in
// its eXIf chunk.
TEST(RoadLook, TheCanonRawsLooksAndMetadata) {
    if (!fs::exists(kCanonEos30dRaw)) GTEST_SKIP() << kCanonEos30dRaw << " is not installed (Debian's rawtran-doc)";
    const auto rawTags = tests::dravik::exifToolTags(kCanonEos30dRaw);
    if (!rawTags) GTEST_SKIP() << "exiftool is not installed (Debian's libimage-exiftool-perl)";

    const ScratchDirectory dir;
    const auto develop = [&](const std::string& out, const std::string& options) {
        return runDevelop(dir.path(), shellQuoted(kCanonEos30dRaw.string()) + " --json --lenses " +
                                          shellQuoted((dir.path() / "none.ltarchive").string()) + " --out " +
                                          shellQuoted((dir.path() / out).string()) + " " + options);
    };
    const DevelopRun camera = develop("camera", "");
    ASSERT_EQ(camera.exitStatus, 0) << camera.errors;
    const DevelopRun standard = develop("standard", "--look standard");
    ASSERT_EQ(standard.exitStatus, 0) << standard.errors;
    const DevelopRun plain = develop("plain", "--look plain --format png");
    ASSERT_EQ(plain.exitStatus, 0) << plain.errors;

    const json cameraRendering = stepNamed(camera.document(), "rendering");
    EXPECT_EQ(cameraRendering["look"], "camera");
    EXPECT_TRUE(contains(cameraRendering["lookReason"], "preview")) << cameraRendering["lookReason"];
    EXPECT_EQ(stepNamed(standard.document(), "rendering")["look"], "standard");
    EXPECT_EQ(stepNamed(plain.document(), "rendering")["look"], "plain");

    const auto cameraPicture = tests::render::readJpegFile(dir.path() / "camera" / "developed.jpg");
    const auto standardPicture = tests::render::readJpegFile(dir.path() / "standard" / "developed.jpg");
    const auto plainPicture = tests::render::readPngFile(dir.path() / "plain" / "developed.png");
    ASSERT_TRUE(cameraPicture && standardPicture && plainPicture);
    ASSERT_EQ(cameraPicture->samples.size(), plainPicture->samples.size());
    ASSERT_EQ(standardPicture->samples.size(), plainPicture->samples.size());
    // The camera rendered this dim shot much brighter than its scene-linear
    // pixels (some 45 % in mean luminance); the standard look's half stop
    // lifts the mid-tones while its toe deepens the shadows, which most of
    // this shot lies in (some 6 %).
    const double plainLuminance = meanLuminance(*plainPicture);
    EXPECT_GT(meanLuminance(*cameraPicture), plainLuminance * 1.2);
    EXPECT_GT(meanLuminance(*standardPicture), plainLuminance * 1.03);
    // The fit to the camera's preview is a look of its own.
    EXPECT_GT(meanAbsoluteDifference(*cameraPicture, *standardPicture), 2.0);

    const json unpack = stepNamed(camera.document(), "unpack");
    {
        SCOPED_TRACE("JPEG");
        expectTheShotsMetadata(cameraPicture->exif, *rawTags, unpack);
    }
    {
        SCOPED_TRACE("PNG");
        expectTheShotsMetadata(plainPicture->exif, *rawTags, unpack);
    }
}

}  // namespace
