// Files that hold no as-shot white balance: the road balances them from the
// picture, says so in every step that shows the balance, and renders.

#include "CameraFiles.h"
#include "DevelopRun.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>
#include <Dravik/DVKRawDevelop.h>
#include <Render/AutomaticWhiteBalance.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using common::ScratchDirectory;
using nlohmann::json;
namespace fs = std::filesystem;

const std::string kAutomatic(render::kAutomaticBalanceSource);

// JSON has no NaN or infinity: such a lane is written as null.
std::vector<float> floats(const json& values) {
    // A null keeps its place as NaN, so the later lanes do not move up and the length still
    // matches.
    std::vector<float> result;
    for (const auto& value : values)
        result.push_back(value.is_null() ? std::nanf("") : static_cast<float>(value.get<double>()));
    return result;
}

std::vector<float> lanes(const simd_float4& v) { return {v[0], v[1], v[2], v[3]}; }

// Compares lanes exactly, without a tolerance: a float written as a JSON double and cast back is
// the same float. A null, read as NaN, matches an expected NaN or infinity, as JSON cannot tell
// them apart. Unequal lengths fail before a lane is indexed.
testing::AssertionResult sameLanes(const json& written, const simd_float4& expected) {
    const std::vector<float> got = floats(written), wanted = lanes(expected);
    bool same = got.size() == wanted.size();
    for (std::size_t i = 0; same && i < got.size(); ++i)
        same = got[i] == wanted[i] || (std::isnan(got[i]) && !std::isfinite(wanted[i]));
    if (same) return testing::AssertionSuccess();
    return testing::AssertionFailure() << written.dump() << " is not " << testing::PrintToString(wanted);
}

// The archive named here is never created, so the run goes without lens corrections; the error
// stream and the output directory share the same scratch directory.
DevelopRun developWithoutLenses(const ScratchDirectory& dir, const fs::path& raw) {
    return runDevelop(dir.path(), shellQuoted(raw.string()) + " --json --lenses " +
                                      shellQuoted((dir.path() / "no.ltarchive").string()) + " --out " +
                                      shellQuoted((dir.path() / "out").string()));
}

// What the road reports about the balance, checked against the develop
// object's own reading and the grey world of the same file.
void expectAutomaticBalance(const json& doc, const fs::path& raw) {
    // The file is decoded a second time inside the test, in the order setup, unpack, grey world,
    // since the multipliers are computed from the unpacked sensor values. A failed ASSERT leaves
    // this helper only; the calling test goes on.
    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(raw.string()));
    const std::uint16_t* sensor = develop.unpack();
    ASSERT_NE(sensor, nullptr);
    const simd_float4 automatic = render::greyWorldMultipliers(develop, sensor);
    const simd_float2 temperature = develop.kelvinTemperatureFromWhiteBalanceMultiplier(automatic);

    const json asShot = stepNamed(doc, "as-shot white balance");
    // The unusable values must still be shown unchanged; the computed ones go under a key of their
    // own, automaticMultipliers, and do not replace them.
    EXPECT_TRUE(sameLanes(asShot["multipliers"], develop.whiteBalance())) << "the file's own values, as they are";
    EXPECT_EQ(asShot["source"], kAutomatic);
    EXPECT_TRUE(sameLanes(asShot["automaticMultipliers"], automatic));
    // Cast back to float before comparing, since the expected value is a float and the JSON number
    // a double.
    EXPECT_EQ(static_cast<float>(asShot["temperature"].get<double>()), temperature[0]);

    const json multipliers = stepNamed(doc, "multipliers");
    EXPECT_EQ(multipliers["source"], kAutomatic);
    EXPECT_EQ(static_cast<float>(multipliers["temperature"].get<double>()), temperature[0]);

    const json rendering = stepNamed(doc, "rendering");
    EXPECT_EQ(rendering["whiteBalance"]["source"], kAutomatic);
    // The rendering has to use the computed multipliers, not just report them in the steps before
    // it.
    EXPECT_TRUE(sameLanes(rendering["whiteBalance"]["multipliers"], automatic));
    EXPECT_TRUE(fs::is_regular_file(rendering["file"].get<std::string>()));
}

TEST(RoadAutomaticBalance, BalancesAFileWithoutAsShotNeutralFromItsPicture) {
    const ScratchDirectory dir;
    DngDescription d = shotDng();
    // Without the neutral the file holds no white balance, while the rest of the shot stays as in
    // the other tests.
    d.asShotNeutral.reset();
    const fs::path raw = dir.writeFile("unbalanced.dng", writeDng(d));
    {
        // Checks the premise first: if the decoder filled in a usable balance of its own, the run
        // below would not reach the automatic path. The block ends the develop object before the
        // program opens the same file.
        DVKRawDevelop develop;
        ASSERT_TRUE(develop.setupWithRawFile(raw.string()));
        ASSERT_NE(develop.unpack(), nullptr);
        ASSERT_FALSE(render::holdsAsShotBalance(develop.whiteBalance())) << "the fixture must hold no balance";
    }
    const DevelopRun run = developWithoutLenses(dir, raw);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    expectAutomaticBalance(run.document(), raw);
}

TEST(RoadAutomaticBalance, ShowsNothingAutomaticWhenTheFileHoldsABalance) {
    const ScratchDirectory dir;
    const fs::path raw = dir.writeFile("balanced.dng", writeDng(shotDng()));
    const DevelopRun run = developWithoutLenses(dir, raw);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const json doc = run.document();
    // The keys must be missing altogether; a null under either would fail as well.
    EXPECT_FALSE(stepNamed(doc, "as-shot white balance").contains("source"));
    EXPECT_FALSE(stepNamed(doc, "as-shot white balance").contains("automaticMultipliers"));
    EXPECT_EQ(stepNamed(doc, "multipliers")["source"], "as shot");
    EXPECT_EQ(stepNamed(doc, "rendering")["whiteBalance"]["source"], "as shot");
}

TEST(RoadAutomaticBalance, DevelopsTheCanonEosD30Raw) {
    // The raw is a camera file that may not be present, so the test is skipped without it.
    if (!fs::exists(kCanonEosD30Raw)) GTEST_SKIP() << kCanonEosD30Raw << " is not there";
    const ScratchDirectory dir;
    const DevelopRun run = developWithoutLenses(dir, kCanonEosD30Raw);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const json doc = run.document();
    EXPECT_TRUE(doc["complete"].get<bool>());
    expectAutomaticBalance(doc, kCanonEosD30Raw);
    // Zero and negative multipliers fail, and so does a lane written as null, because NaN is not
    // greater than 0.
    for (float m : floats(stepNamed(doc, "rendering")["whiteBalance"]["multipliers"])) EXPECT_GT(m, 0.0f);
}

}  // namespace
