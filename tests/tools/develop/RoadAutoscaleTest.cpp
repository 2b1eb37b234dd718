// After distortion correction the road magnifies the picture just enough that
// no corner is left empty, and says by how much; --no-autoscale (and the
// reference rendering) keep the whole field, empty corners and all.

#include "DevelopRun.h"
#include "PictureFileReader.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/LTLenticor.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using common::ScratchDirectory;
using tests::render::PictureRead;
using nlohmann::json;
namespace fs = std::filesystem;

// The lens shotDng() names, with one distortion calibrated on both sides of
// its 25 mm and nothing else to correct.
void writeDistortingLensArchive(const fs::path& archive, std::int32_t model, const std::vector<float>& terms) {
    std::vector<LTLensCalibDistortionAttr> calibrations;
    for (const float focal : {20.0f, 30.0f}) {
        LTLensCalibDistortionAttr attr;
        attr.setModel(model);
        attr.setFocal(focal);
        attr.setRealFocal(focal);
        attr.setTerms(terms);
        calibrations.push_back(attr);
    }
    LTLens lens;
    lens.setMaker("Tessera");
    lens.setModel("Tessera 10-50mm f/2.8");
    lens.setMinFocal(10);
    lens.setMaxFocal(50);
    lens.setMinAperture(2.8f);
    lens.setMaxAperture(22);
    lens.setDistortionCorr(calibrations);
    LTLenticor(archive.string()).archiveLenses({lens});
}

// A flat, mid-bright frame: every pixel of the picture is far from black
// unless it was drawn from outside the frame.
DngDescription flatShot() {
    DngDescription d = shotDng();
    d.width = 160;
    d.height = 120;
    d.samples.assign(std::size_t{d.width} * d.height, 3000);
    return d;
}

double brightestChannel(const PictureRead& picture, std::uint32_t x, std::uint32_t y) {
    const std::uint16_t* rgb = &picture.samples[(std::size_t{y} * picture.width + x) * 3];
    return std::max({rgb[0], rgb[1], rgb[2]});
}

TEST(RoadAutoscale, FillsTheCornersUnlessAskedToKeepTheWholeField) {
    const struct {
        const char* name;
        std::int32_t model;  // 1: poly3, 2: poly5
        std::vector<float> terms;
        double lowest, highest;     // where the default road's autoscale must lie
        bool emptyCornersUnscaled;  // corners drawn from outside the frame without autoscale
    } cases[] = {
        // Without the sensors' sizes the model's unit radius is half the
        // shorter side, which poly3 leaves in place; the corners lie beyond it.
        // Here they are drawn from outside the frame: magnify.
        {"corners from outside", 1, {0.08f}, 1.05, 1.2, true},
        // Here the whole border is drawn from inside: a wider field fits.
        {"border from inside", 2, {-0.05f, -0.01f}, 0.85, 0.99, false},
    };
    const ScratchDirectory dir;
    const fs::path raw = dir.writeFile("flat.dng", writeDng(flatShot()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path archive = dir.path() / (std::string(c.name) + ".ltarchive");
        const fs::path out = dir.path() / ("out-" + std::to_string(c.model));
        writeDistortingLensArchive(archive, c.model, c.terms);
        const auto develop = [&](const std::string& label, const std::string& options) {
            return runDevelop(dir.path(), shellQuoted(raw.string()) + " --json --lenses " +
                                              shellQuoted(archive.string()) + " --out " +
                                              shellQuoted((out / label).string()) + " " + options);
        };
        const struct {
            const char* label;
            std::string options;
            bool autoscaled;
        } runs[] = {
            {"default", "--look plain --format png", true},
            {"no-autoscale", "--look plain --format png --no-autoscale", false},
            {"reference", "--reference", false},
        };
        for (const auto& r : runs) {
            SCOPED_TRACE(r.label);
            const DevelopRun run = develop(r.label, r.options);
            ASSERT_EQ(run.exitStatus, 0) << run.errors;
            const json rendering = stepNamed(run.document(), "rendering");
            ASSERT_EQ(rendering["corrections"]["distortion"], true) << rendering;
            ASSERT_TRUE(rendering.contains("autoscale")) << rendering;
            const double autoscale = rendering["autoscale"].get<double>();
            if (r.autoscaled) {
                EXPECT_GE(autoscale, c.lowest);
                EXPECT_LE(autoscale, c.highest);
            } else {
                EXPECT_EQ(autoscale, 1.0);
            }

            const auto picture = tests::render::readPngFile(out / r.label / "developed.png");
            ASSERT_TRUE(picture.has_value());
            ASSERT_EQ(picture->width, 160u);
            ASSERT_EQ(picture->height, 120u);
            const double centre = brightestChannel(*picture, 80, 60);
            ASSERT_GT(centre, 60) << "the flat frame must render well above black";
            const bool emptyCorners = c.emptyCornersUnscaled && !r.autoscaled;
            for (const auto& [x, y] : {std::pair{0u, 0u}, {159u, 0u}, {0u, 119u}, {159u, 119u}}) {
                const double corner = brightestChannel(*picture, x, y);
                if (emptyCorners) {
                    EXPECT_LT(corner, centre * 0.1) << "corner " << x << ", " << y;
                } else {
                    EXPECT_GT(corner, centre * 0.8) << "corner " << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace
