// The picture the road writes in each format, depth and colour space, read
// back with the format's own library: turned upright, at the depth asked for,
// with the colour space's ICC profile embedded, and named in the report; the
// same shot in every lossless space shows the same colours once each file is
// read through its own profile.

#include "DevelopRun.h"
#include "PictureFileReader.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using common::ScratchDirectory;
using tests::render::PictureRead;
using nlohmann::json;
namespace fs = std::filesystem;

struct OutputCase {
    const char* label;  // also the output directory
    const char* options;
    const char* file;
    const char* format;
    unsigned bits;
    const char* colourSpace;
    const char* profileWords;  // in the embedded profile's description
};

const OutputCase kCases[] = {
    {"jpeg-8-srgb", "", "developed.jpg", "jpeg", 8, "srgb", "sRGB"},
    {"png-8-srgb", "--format png", "developed.png", "png", 8, "srgb", "sRGB"},
    {"png-16-prophoto", "--format png --bits 16 --colour-space prophoto", "developed.png", "png", 16, "prophoto",
     "ProPhoto"},
    {"tiff-16-adobe-rgb", "--format tiff --bits 16 --colour-space adobe-rgb", "developed.tif", "tiff", 16, "adobe-rgb",
     "Adobe RGB"},
    {"tiff-8-display-p3", "--format tiff --colour-space display-p3", "developed.tif", "tiff", 8, "display-p3",
     "Display P3"},
};

std::optional<PictureRead> readPicture(const OutputCase& c, const fs::path& file) {
    const std::string format = c.format;
    if (format == "jpeg") return tests::render::readJpegFile(file);
    if (format == "png") return tests::render::readPngFile(file);
    return tests::render::readTiffFile(file);
}

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};

std::string profileDescription(const std::vector<std::uint8_t>& icc) {
    const Profile profile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    if (!profile) return "";
    char text[256] = {};
    cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", text, sizeof text);
    return text;
}

using Lab = std::array<double, 3>;

// Every pixel in CIE Lab (D50) through the file's own embedded profile; empty
// when the profile cannot be used.
std::vector<Lab> labOf(const PictureRead& picture) {
    const Profile source(cmsOpenProfileFromMem(picture.iccProfile.data(),
                                               static_cast<cmsUInt32Number>(picture.iccProfile.size())));
    const Profile lab(cmsCreateLab4Profile(nullptr));
    if (!source || !lab) return {};
    const std::unique_ptr<void, TransformDeleter> transform(
        cmsCreateTransform(source.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0));
    if (!transform) return {};
    const double largest = (1u << picture.bits) - 1.0;
    std::vector<double> rgb(picture.samples.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = picture.samples[i] / largest;
    std::vector<cmsCIELab> converted(rgb.size() / 3);
    cmsDoTransform(transform.get(), rgb.data(), converted.data(), static_cast<cmsUInt32Number>(converted.size()));
    std::vector<Lab> result;
    for (const cmsCIELab& c : converted) result.push_back({c.L, c.a, c.b});
    return result;
}

// A shot turned by its orientation (6: the 64 x 48 frame stands 48 x 64),
// developed once in each case's output.
class RoadPictureFile : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_.emplace();
        DngDescription d = shotDng();
        d.orientation = 6;
        const fs::path raw = dir_->writeFile("shot.dng", writeDng(d));
        for (const OutputCase& c : kCases)
            runs_[c.label] = runDevelop(dir_->path(), shellQuoted(raw.string()) + " --json --lenses " +
                                                             shellQuoted((dir_->path() / "none.ltarchive").string()) +
                                                             " --out " + shellQuoted(out(c).string()) + " " + c.options);
    }
    static void TearDownTestSuite() {
        runs_.clear();
        dir_.reset();
    }

    static fs::path out(const OutputCase& c) { return dir_->path() / c.label; }

    static inline std::optional<ScratchDirectory> dir_;
    static inline std::map<std::string, DevelopRun> runs_;
};

TEST_F(RoadPictureFile, EachFormatIsWrittenAsAskedAndReported) {
    for (const OutputCase& c : kCases) {
        SCOPED_TRACE(c.label);
        const DevelopRun& run = runs_.at(c.label);
        ASSERT_EQ(run.exitStatus, 0) << run.errors;
        const json rendering = stepNamed(run.document(), "rendering");
        EXPECT_EQ(rendering["file"], (out(c) / c.file).string());
        EXPECT_EQ(rendering["format"], c.format);
        EXPECT_EQ(rendering["bits"], c.bits);
        EXPECT_EQ(rendering["colourSpace"], c.colourSpace);
        // Each format reports only its own settings.
        EXPECT_EQ(rendering.contains("quality"), std::string(c.format) == "jpeg") << rendering;
        EXPECT_EQ(rendering.contains("compression"), std::string(c.format) == "png") << rendering;
        if (rendering.contains("quality")) {
            EXPECT_EQ(rendering["quality"], 92);
        }
        if (rendering.contains("compression")) {
            EXPECT_EQ(rendering["compression"], "fast");
        }
        // Only the picture of the format asked for.
        for (const char* other : {"developed.jpg", "developed.png", "developed.tif"})
            EXPECT_EQ(fs::exists(out(c) / other), std::string(other) == c.file) << other;

        const auto picture = readPicture(c, out(c) / c.file);
        ASSERT_TRUE(picture.has_value()) << "the format's library cannot read " << c.file;
        EXPECT_EQ(picture->width, 48u);
        EXPECT_EQ(picture->height, 64u);
        EXPECT_EQ(rendering["width"], 48);
        EXPECT_EQ(rendering["height"], 64);
        EXPECT_EQ(picture->bits, c.bits);
        ASSERT_FALSE(picture->iccProfile.empty()) << "no ICC profile embedded";
        const std::string description = profileDescription(picture->iccProfile);
        EXPECT_NE(description.find(c.profileWords), std::string::npos) << '"' << description << '"';
    }
}

// The colours do not depend on the space they are written in: every lossless
// file, read through its own profile, agrees with the 8-bit sRGB PNG. Pixels
// that sRGB clips (a channel at 0 or 255) may rightly differ and are left out.
TEST_F(RoadPictureFile, EverySpaceHoldsTheSameColours) {
    const OutputCase& srgbCase = kCases[1];
    ASSERT_EQ(runs_.at(srgbCase.label).exitStatus, 0) << runs_.at(srgbCase.label).errors;
    const auto srgb = readPicture(srgbCase, out(srgbCase) / srgbCase.file);
    ASSERT_TRUE(srgb.has_value());
    const std::vector<Lab> reference = labOf(*srgb);
    ASSERT_EQ(reference.size(), std::size_t{srgb->width} * srgb->height);
    std::vector<bool> inGamut(reference.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const std::uint16_t* rgb = &srgb->samples[3 * i];
        inGamut[i] = rgb[0] > 0 && rgb[0] < 255 && rgb[1] > 0 && rgb[1] < 255 && rgb[2] > 0 && rgb[2] < 255;
        kept += inGamut[i];
    }
    ASSERT_GT(kept, reference.size() / 2) << "too few pixels inside sRGB to compare";

    for (const OutputCase& c : kCases) {
        if (std::string(c.format) == "jpeg" || &c == &srgbCase) continue;
        SCOPED_TRACE(c.label);
        ASSERT_EQ(runs_.at(c.label).exitStatus, 0) << runs_.at(c.label).errors;
        const auto picture = readPicture(c, out(c) / c.file);
        ASSERT_TRUE(picture.has_value());
        const std::vector<Lab> lab = labOf(*picture);
        ASSERT_EQ(lab.size(), reference.size());
        double sum = 0, largest = 0;
        for (std::size_t i = 0; i < lab.size(); ++i) {
            if (!inGamut[i]) continue;
            const double difference = std::hypot(lab[i][0] - reference[i][0], lab[i][1] - reference[i][1],
                                                 lab[i][2] - reference[i][2]);
            sum += difference;
            largest = std::max(largest, difference);
        }
        // 8-bit sRGB codes lie up to about 0.5 ΔE76 apart in the mid-tones.
        EXPECT_LT(sum / static_cast<double>(kept), 1.5) << "largest ΔE76 " << largest;
        EXPECT_LT(largest, 3.0);
    }
}

}  // namespace
