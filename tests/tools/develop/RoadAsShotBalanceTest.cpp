// A DNG whose as-shot neutral is written unnormalised (its green other than
// 1, as some converters and cameras write it) is balanced with the
// multipliers the neutral stands for: a grey scene renders grey, and the
// temperature and tint shown are those of the same neutral over its green.

#include "DevelopRun.h"
#include "PngPicture.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using common::ScratchDirectory;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::uint16_t kBlack = 256;
constexpr std::uint16_t kWhite = 4095;

// A grey card at 0.18 of white under a light the camera sees as `neutral`
// (in ten-thousandths): each colour reads the card at its neutral over green.
DngDescription greyCard(const std::array<std::uint32_t, 3>& neutral) {
    DngDescription d = shotDng();
    d.blackLevel = BlackLevel{{}, {kBlack}};
    d.whiteLevel = kWhite;
    d.asShotNeutral = std::vector<Rational>{{neutral[0], 10000}, {neutral[1], 10000}, {neutral[2], 10000}};
    d.samples.assign(std::size_t{d.width} * d.height, 0);
    for (std::uint32_t y = 0; y < d.height; ++y)
        for (std::uint32_t x = 0; x < d.width; ++x) {
            const unsigned colour = d.cfa->colours[(y % 2) * 2 + x % 2];
            const double level = 0.18 * neutral[colour] / neutral[1];
            d.samples[std::size_t{y} * d.width + x] =
                static_cast<std::uint16_t>(kBlack + level * (kWhite - kBlack) + 0.5);
        }
    return d;
}

std::array<double, 3> channelMeans(const tests::render::PngPicture& picture) {
    std::array<double, 3> sums{};
    for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c) sums[c] += picture.pixel(x, y)[c];
    for (double& sum : sums) sum /= static_cast<double>(picture.width) * picture.height;
    return sums;
}

double number(const json& value) { return value.get<double>(); }

class RoadAsShotBalance : public testing::Test {
protected:
    json develop(const std::string& name, const DngDescription& description) {
        const fs::path raw = dir_.writeFile(name + ".dng", writeDng(description));
        const fs::path out = dir_.path() / name;
        const DevelopRun run =
            runDevelop(dir_.path(), shellQuoted(raw.string()) + " --json --format png --look plain --lenses " +
                                        shellQuoted((dir_.path() / "none.ltarchive").string()) + " --out " +
                                        shellQuoted(out.string()));
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        return run.exitStatus == 0 ? run.document() : json();
    }

    ScratchDirectory dir_;
};

TEST_F(RoadAsShotBalance, AnUnnormalisedNeutralRendersAGreyCardGrey) {
    // The same light, its neutral over green and as converters wrote it.
    const json reference = develop("normalised", greyCard({5000, 10000, 7500}));
    ASSERT_FALSE(reference.is_null());
    const json referenceShot = stepNamed(reference, "as-shot white balance");
    const json referenceApplied = stepNamed(reference, "rendering")["whiteBalance"]["multipliers"];

    for (const std::uint32_t green : {4200u, 9300u, 6100u, 13000u}) {
        const std::array<std::uint32_t, 3> neutral{green / 2, green, green * 3 / 4};
        const std::string label = "green " + std::to_string(green);
        const json doc = develop("green" + std::to_string(green), greyCard(neutral));
        ASSERT_FALSE(doc.is_null()) << label;

        const auto picture = tests::render::readPng(stepNamed(doc, "rendering")["file"].get<std::string>());
        ASSERT_TRUE(picture.has_value()) << label;
        const auto means = channelMeans(*picture);
        EXPECT_GT(means[1], 100) << label;  // 0.18 is sRGB code 118
        EXPECT_NEAR(means[0], means[1], 0.5) << label;
        EXPECT_NEAR(means[2], means[1], 0.5) << label;

        // The develop object's values are shown as it hands them out (the
        // neutral's green in lanes 1 and 3); what they stand for is the
        // reference's balance, applied and turned into temperature and tint.
        const json asShot = stepNamed(doc, "as-shot white balance");
        EXPECT_NEAR(number(asShot["multipliers"][1]), green / 10000.0, 1e-6) << label;
        EXPECT_NEAR(number(asShot["temperature"]), number(referenceShot["temperature"]), 0.5) << label;
        EXPECT_NEAR(number(asShot["tint"]), number(referenceShot["tint"]), 1e-4) << label;
        const json applied = stepNamed(doc, "rendering")["whiteBalance"]["multipliers"];
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(number(applied[c]), number(referenceApplied[c]), 1e-5) << label << ", lane " << c;
    }
}

} // namespace
