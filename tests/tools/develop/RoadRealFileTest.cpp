// The main job: the road with its defaults on the genuine Canon EOS 30D raw and
// the lens archive the build imports from lensfun's installed database.

#include "CameraFiles.h"
#include "DevelopRun.h"
#include "PictureFileReader.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace tests::tools::develop;
using tests::helpers::shellQuoted;
using common::ScratchDirectory;
using nlohmann::json;
namespace fs = std::filesystem;

TEST(RoadRealFile, DefaultRoadFindsTheCameraAndItsLens) {
    if (!fs::exists(tests::helpers::kCanonEos30dRaw))
        GTEST_SKIP() << tests::helpers::kCanonEos30dRaw << " is not installed (Debian's rawtran-doc)";
    if (!fs::exists("/usr/share/lensfun/version_1"))
        GTEST_SKIP() << "lensfun's database is not installed (Debian's liblensfun-data-v1)";

    const ScratchDirectory dir;
    const DevelopRun run = runDevelop(dir.path(), "--json --out " + shellQuoted((dir.path() / "out").string()));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const json doc = run.document();
    EXPECT_EQ(doc["raw"], tests::helpers::kCanonEos30dRaw.string());

    const json unpack = stepNamed(doc, "unpack");
    EXPECT_EQ(unpack["deviceMaker"], "Canon");
    EXPECT_EQ(unpack["deviceModel"], "EOS 30D");
    EXPECT_EQ(unpack["lensModel"], "EF-S 18-55mm f/3.5-5.6");

    const json asShot = stepNamed(doc, "as-shot white balance");
    EXPECT_GT(asShot["temperature"].get<double>(), 3200.0);
    EXPECT_LT(asShot["temperature"].get<double>(), 12000.0);

    // The file names no lens maker: the model alone finds the lens.
    const json lens = stepNamed(doc, "lens");
    ASSERT_TRUE(lens["found"].get<bool>()) << lens.dump(2);
    EXPECT_EQ(lens["lens"]["maker"], "Canon");
    EXPECT_NE(lens["lens"]["model"].get<std::string>().find("EF-S 18-55mm"), std::string::npos) << lens["lens"];
    // The shot-aware match found it (the rendering uses it) and knows the
    // camera from the archive's companion; the name lookup answers beside it.
    EXPECT_EQ(lens["match"]["model"], lens["lens"]["model"]);
    EXPECT_GT(lens["match"]["confidence"].get<double>(), 0.5);
    EXPECT_FALSE(lens["nameLookup"].is_null());
    EXPECT_EQ(lens["camera"]["model"], "Canon EOS 30D");
    EXPECT_GT(lens["camera"]["cropFactor"].get<double>(), 1.5);
    const double focal = lens["focal"].get<double>();
    ASSERT_TRUE(lens["lens"]["distortionCorr"].is_array());
    bool below = false, above = false;
    for (const auto& calibration : lens["lens"]["distortionCorr"]) {
        below = below || calibration["focal"].get<double>() <= focal;
        above = above || calibration["focal"].get<double>() >= focal;
    }
    EXPECT_TRUE(below && above) << lens["lens"]["distortionCorr"];

    EXPECT_TRUE(stepNamed(doc, "preview")["written"].get<bool>());
    const auto picture = tests::render::readJpegFile(dir.path() / "out" / "developed.jpg");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(std::make_pair(picture->width, picture->height), std::make_pair(3504u, 2335u));
}

} // namespace
