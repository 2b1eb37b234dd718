// The road end to end on DNG files of our own, checked against what the
// libraries themselves say about the same files.

#include "DevelopRun.h"
#include "PictureFileReader.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>
#include <Dravik/DVKRawDevelop.h>
#include <Render/AsShotMultipliers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using common::ScratchDirectory;
using nlohmann::json;
namespace fs = std::filesystem;

// Builds DNG files and a lens archive in a scratch directory, runs the develop program on them and
// checks its exit status, its report and the files it leaves. A test writes a raw file, passes it
// to the program through the fixture and picks single steps out of the report by name. The
// expected white balance figures come from a develop object that reads the same file inside the
// test. Small helpers bring both sides into the same containers of float, because the comparisons
// are exact and the report's numbers are read as doubles.
float asFloat(const json& value) { return static_cast<float>(value.get<double>()); }

// Keeps order and length, so comparing two results also checks the number of channels, not just
// their values.
std::vector<float> floats(const json& values) {
    std::vector<float> result;
    for (const auto& value : values) result.push_back(asFloat(value));
    return result;
}

// Comparing two simd vectors with == gives a mask per lane rather than one bool, so the lanes are
// copied into a vector that EXPECT_EQ can compare and print.
std::vector<float> lanes(const simd_float4& v) { return {v[0], v[1], v[2], v[3]}; }

// A multiset ignores the order in which calibrations are listed but still counts duplicates: 12,
// 12 differs from 12. A null list counts as no calibrations and gives an empty set.
std::multiset<float> focalsOf(const json& calibrations) {
    std::multiset<float> focals;
    if (calibrations.is_null()) return focals;
    for (const auto& calibration : calibrations) focals.insert(asFloat(calibration["focal"]));
    return focals;
}

// The develop object's own reading of a file, to hold the program's report against.
struct OwnReading {
    // Both readings stay zero when setup or unpack fails. The constructor does not report that;
    // the first test notices it because 0 K fails its check for more than 3200 K.
    simd_float4 asShot{};
    simd_float2 asShotTemperature{};
    // Kept as a member after the reading so that tests can ask it for further conversions with
    // this file's camera data.
    DVKRawDevelop develop;

    explicit OwnReading(const fs::path& raw) {
        // The order matters: the && keeps unpack from running after a failed setup, and the white
        // balance is read only after both have succeeded.
        if (develop.setupWithRawFile(raw.string()) && develop.unpack() != nullptr) {
            asShot = develop.whiteBalance();
            // The temperature belongs to the multipliers that asShotMultipliers derives, not to
            // the white balance as the develop object returns it.
            asShotTemperature = develop.kelvinTemperatureFromWhiteBalanceMultiplier(render::asShotMultipliers(asShot));
        }
    }
};

// gtest constructs a new fixture for each test, so files written by one test, and its output
// directory, are not shared with the next.
class Road : public testing::Test {
protected:
    // The body runs once dir_ has been constructed, so archive() already has a directory to name,
    // and the archive is in place before any test body starts.
    Road() { writeLensArchive(archive()); }

    fs::path archive() const { return dir_.path() / "lenses.ltarchive"; }
    // Only names the directory. The fixture does not create it, so the program is handed a path
    // that may not exist yet.
    fs::path out() const { return dir_.path() / "out"; }

    fs::path write(const std::string& name, const DngDescription& description) const {
        return dir_.writeFile(name, writeDng(description));
    }

    // The last argument replaces the default instead of adding to it: a caller that passes options
    // must repeat --json to get a document, and an empty string asks for the text report. It is
    // not quoted, since it may hold several options.
    DevelopRun develop(const fs::path& raw, const std::string& more = "--json") const {
        return runDevelop(dir_.path(), shellQuoted(raw.string()) + " --lenses " + shellQuoted(archive().string()) +
                                           " --out " + shellQuoted(out().string()) + " " + more);
    }

    ScratchDirectory dir_;
};

TEST_F(Road, WalksEveryStepAndReportsWhatTheLibrariesSay) {
    DngDescription d = shotDng();
    // Orientation 1 would mean an upright picture. With 6, a value lost on the way to the unpack
    // step, the preview's companion or the rendering shows up in the checks below.
    d.orientation = 6;
    const fs::path raw = write("shot.dng", d);
    const DevelopRun run = develop(raw);
    // Stops here on failure, because the checks that follow need a complete report.
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const json doc = run.document();
    EXPECT_TRUE(doc["complete"].get<bool>());

    std::vector<std::string> names;
    for (const auto& step : doc["steps"]) names.push_back(step["name"]);
    // Whole lists are compared, so a missing, additional or swapped step fails.
    EXPECT_EQ(names, (std::vector<std::string>{"develop object", "setup", "unpack", "as-shot white balance",
                                               "multipliers", "preview", "lens", "rendering", "cleanup"}));

    const json unpack = stepNamed(doc, "unpack");
    EXPECT_EQ(unpack["deviceMaker"], "Tessera");
    EXPECT_EQ(unpack["deviceModel"], "Fixture One");
    EXPECT_EQ(unpack["lensMake"], "Tessera");
    EXPECT_EQ(unpack["lensModel"], "Tessera 10-50mm f/2.8");
    EXPECT_EQ(unpack["orientation"], 6);
    EXPECT_EQ(unpack["pattern"], json::array({"RG", "GB"}));
    EXPECT_EQ(asFloat(unpack["focalLen"]), 25.0f);
    // 5.6 has no exact binary form, so the double 5.6 and 5.6f differ. Narrowing the reported
    // number first brings both to the same float.
    EXPECT_EQ(asFloat(unpack["aperture"]), 5.6f);
    EXPECT_EQ(asFloat(unpack["ISOSpeed"]), 200.0f);

    // The as-shot white balance and its temperature are the develop object's own.
    const OwnReading own(raw);
    const json asShot = stepNamed(doc, "as-shot white balance");
    EXPECT_EQ(floats(asShot["multipliers"]), lanes(own.asShot));
    EXPECT_EQ(asFloat(asShot["temperature"]), own.asShotTemperature[0]);
    EXPECT_EQ(asFloat(asShot["tint"]), own.asShotTemperature[1]);
    // Strictly inside the bounds of 3200 K and 12000 K, so the as-shot temperature is a real
    // reading and not one held at a bound.
    EXPECT_GT(own.asShotTemperature[0], 3200.0f);
    EXPECT_LT(own.asShotTemperature[0], 12000.0f);
    const json multipliers = stepNamed(doc, "multipliers");
    EXPECT_EQ(multipliers["source"], "as shot");
    // This step reports multipliers that went through temperature and tint and back again. The
    // rendering is checked further down against the as-shot multipliers themselves, without that
    // round trip.
    EXPECT_EQ(floats(multipliers["multipliers"]),
              lanes(own.develop.whiteBalanceMultiplierFromKelvinTemperature(own.asShotTemperature[0],
                                                                           own.asShotTemperature[1])));

    const json preview = stepNamed(doc, "preview");
    ASSERT_TRUE(preview["written"].get<bool>());
    EXPECT_EQ(preview["kind"], "JPEG");
    // The reported size is held against the file on disk, which also shows that the path in the
    // report leads to a file.
    EXPECT_EQ(preview["bytes"], fs::file_size(preview["path"].get<std::string>()));
    EXPECT_EQ(preview["companion"]["orientation"], 6);
    EXPECT_EQ(fs::file_size(preview["companion"]["path"].get<std::string>()), 4u);

    // The calibrations the rendering interpolates between at 25 mm: two on each
    // side; vignetting weighs all of them at a known aperture.
    const json lens = stepNamed(doc, "lens");
    ASSERT_TRUE(lens["found"].get<bool>());
    EXPECT_EQ(lens["lens"]["model"], "Tessera 10-50mm f/2.8");
    EXPECT_EQ(lens["match"]["model"], "Tessera 10-50mm f/2.8");
    EXPECT_EQ(lens["nameLookup"]["model"], "Tessera 10-50mm f/2.8");
    // The test archive has no companion file: the camera is not known.
    EXPECT_TRUE(lens["camera"].is_null());
    EXPECT_NE(lens["cameraNote"].get<std::string>().find("no companion file"), std::string::npos);
    EXPECT_EQ(focalsOf(lens["lens"]["distortionCorr"]), (std::multiset<float>{12, 20, 30, 40}));
    EXPECT_EQ(focalsOf(lens["lens"]["tcaCorr"]), (std::multiset<float>{12, 40}));
    EXPECT_EQ(lens["lens"]["vignettingCorr"].size(), 10u);

    // Orientation 6 turns the 64 x 48 picture upright.
    const json rendering = stepNamed(doc, "rendering");
    const fs::path picture = rendering["file"].get<std::string>();
    EXPECT_EQ(picture, out() / "developed.jpg");
    const auto read = tests::render::readJpegFile(picture);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::make_pair(read->width, read->height), std::make_pair(48u, 64u));
    EXPECT_EQ(rendering["width"], 48);
    EXPECT_EQ(rendering["height"], 64);
    EXPECT_EQ(rendering["whiteBalance"]["source"], "as shot");
    // The picture is rendered with the camera's own multipliers, so they are compared with
    // asShotMultipliers and not with the result of the multipliers step.
    EXPECT_EQ(floats(rendering["whiteBalance"]["multipliers"]), lanes(render::asShotMultipliers(own.asShot)));
    EXPECT_EQ(rendering["lens"], "Tessera 10-50mm f/2.8");

    // Progress goes to the error stream, as plain lines when that is no terminal.
    EXPECT_NE(run.errors.find("rendering: "), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find('\r'), std::string::npos);
}

TEST_F(Road, ChosenTemperatureAndTintGiveTheDevelopObjectsMultipliers) {
    const fs::path raw = write("shot.dng", shotDng());
    const OwnReading own(raw);
    // The first element spells out std::pair so that the type of the list can be deduced; the bare
    // braces after it take that type.
    for (const auto& [temperature, tint] : {std::pair{3500.0f, 0.9f}, {6500.0f, 1.0f}, {9000.0f, 1.25f}}) {
        const std::string label = std::to_string(temperature) + " K, tint " + std::to_string(tint);
        // std::to_string writes six decimals: 0.9f becomes 0.900000, which reads back as the same
        // float. The exact comparisons below depend on this, so a new value must survive six
        // decimals too.
        const DevelopRun run = develop(raw, "--json --temperature " + std::to_string(temperature) + " --tint " +
                                                std::to_string(tint));
        ASSERT_EQ(run.exitStatus, 0) << label << ": " << run.errors;
        const json doc = run.document();
        const json multipliers = stepNamed(doc, "multipliers");
        const auto expected = lanes(own.develop.whiteBalanceMultiplierFromKelvinTemperature(temperature, tint));
        EXPECT_EQ(multipliers["source"], "chosen") << label;
        EXPECT_EQ(asFloat(multipliers["temperature"]), temperature) << label;
        EXPECT_EQ(floats(multipliers["multipliers"]), expected) << label;
        const json rendering = stepNamed(doc, "rendering");
        EXPECT_EQ(rendering["whiteBalance"]["source"], "chosen") << label;
        // Unlike on the as-shot road, the step and the rendering must carry the same converted
        // multipliers here.
        EXPECT_EQ(floats(rendering["whiteBalance"]["multipliers"]), expected) << label;
    }
}

// A temperature or tint beyond the develop object's bounds is converted at
// the bound: the step shows the value used and says that it was held there.
TEST_F(Road, ValuesBeyondTheBoundsAreShownAsTheValuesUsed) {
    const fs::path shot = write("shot.dng", shotDng());
    const fs::path linear = write("linear.dng", linearRgbDng());
    // Each case gives the values asked for, the values expected after holding, and the full note.
    // An empty note means that nothing was held.
    const struct {
        fs::path raw;
        float temperature, tint;
        float usedTemperature, usedTint;
        std::string clamped;
    } cases[] = {
        {shot, 1, 1, 3200, 1, "temperature 1 K held to the develop object's lowest, 3200 K"},
        {shot, 20000, 1.1f, 12000, 1.1f, "temperature 20000 K held to the develop object's highest, 12000 K"},
        // The spectral model takes any tint; the display model of four-channel data holds it too.
        {shot, 5000, 1.6f, 5000, 1.6f, ""},
        {linear, 1, 3, 3200, 1.5f,
         "temperature 1 K held to the develop object's lowest, 3200 K; tint 3 held to the develop object's highest, 1.5"},
    };
    for (const auto& c : cases) {
        const std::string label = c.raw.filename().string() + " " + std::to_string(c.temperature) + " K, tint " +
                                  std::to_string(c.tint);
        // The leading space lets the string follow --json or stand alone. A temperature of 1 is
        // passed as 1.000000 while the expected note says 1 K, so the note shows the number and
        // not the text of the argument.
        const std::string chosen = " --temperature " + std::to_string(c.temperature) + " --tint " + std::to_string(c.tint);
        const DevelopRun run = develop(c.raw, "--json" + chosen);
        ASSERT_EQ(run.exitStatus, 0) << label << ": " << run.errors;
        const json multipliers = stepNamed(run.document(), "multipliers");
        EXPECT_EQ(asFloat(multipliers["temperature"]), c.usedTemperature) << label;
        EXPECT_EQ(asFloat(multipliers["tint"]), c.usedTint) << label;
        // The default covers a report without a clamped entry, as expected when both values lie
        // within the bounds.
        EXPECT_EQ(multipliers.value("clamped", ""), c.clamped) << label;
        // What the bound converts to is what the value given converted to.
        const OwnReading own(c.raw);
        EXPECT_EQ(floats(multipliers["multipliers"]),
                  lanes(own.develop.whiteBalanceMultiplierFromKelvinTemperature(c.usedTemperature, c.usedTint)))
            << label;
        if (!c.clamped.empty()) {
            const DevelopRun text = develop(c.raw, chosen);
            // The indent and the line end are part of the search, so the note must fill its line
            // exactly.
            EXPECT_NE(text.output.find("    clamped: " + c.clamped + "\n"), std::string::npos) << text.output;
        }
    }
}

// Shots below, on and above the calibrated focal lengths (12 to 40 mm of a
// 10-50 mm lens), and between them, where the rendering's spline takes two
// on each side.
TEST_F(Road, LensStepKeepsTheCalibrationsNearestTheShotsFocalLength) {
    // At 25 mm distortion keeps 12 and 20 below and 30 and 40 above. At 20 mm the exact match
    // stands alone, while the tca set has no 20 and keeps its neighbours 12 and 40. At 11 and 48
    // mm, beyond the calibrations but within the lens's 10-50 mm, the nearest end is kept alone.
    const struct {
        std::uint32_t focal;
        std::multiset<float> distortion, tca;
    } cases[] = {
        {25, {12, 20, 30, 40}, {12, 40}},
        {20, {20}, {12, 40}},
        {11, {12}, {12}},
        {12, {12}, {12}},
        {48, {40}, {40}},
    };
    for (const auto& c : cases) {
        DngDescription d = shotDng();
        d.exif.focalLength = Rational{c.focal, 1};
        // The focal length is part of the name, so each case has a raw file of its own.
        const fs::path raw = write("shot" + std::to_string(c.focal) + ".dng", d);
        const DevelopRun run = develop(raw);
        ASSERT_EQ(run.exitStatus, 0) << c.focal << " mm: " << run.errors;
        const json lens = stepNamed(run.document(), "lens");
        ASSERT_TRUE(lens["found"].get<bool>()) << c.focal << " mm";
        EXPECT_EQ(focalsOf(lens["lens"]["distortionCorr"]), c.distortion) << c.focal << " mm";
        EXPECT_EQ(focalsOf(lens["lens"]["tcaCorr"]), c.tca) << c.focal << " mm";
    }
}

// No lens to apply is no failure: the road goes on and renders without corrections.
TEST_F(Road, GoesOnWithoutALensAndSaysWhy) {
    // Without lens records the camera's names stand for a fixed lens, which
    // the archive's one lens does not resemble; a named lens shot at 70 mm
    // cannot be the archive's 10-50 mm.
    DngDescription unnamed = shotDng();
    unnamed.exif.lensMake.reset();
    unnamed.exif.lensModel.reset();
    DngDescription tooLong = shotDng();
    tooLong.exif.focalLength = Rational{70, 1};
    const fs::path named = write("named.dng", shotDng());
    const fs::path anonymous = write("unnamed.dng", unnamed);
    const fs::path outside = write("outside.dng", tooLong);
    const struct {
        fs::path raw;
        std::string lenses, note;
    } cases[] = {
        {anonymous, archive().string(), "shares too little"},
        {outside, archive().string(), "focal length 70 mm lies outside"},
        {named, (dir_.path() / "missing.ltarchive").string(), "no lens archive"},
    };
    for (const auto& c : cases) {
        // Calls runDevelop directly, because develop() passes the fixture's archive every time and
        // the last case needs a path where no archive exists.
        const DevelopRun run = runDevelop(dir_.path(), shellQuoted(c.raw.string()) + " --lenses " +
                                                          shellQuoted(c.lenses) + " --out " +
                                                          shellQuoted(out().string()) + " --json");
        ASSERT_EQ(run.exitStatus, 0) << c.note << ": " << run.errors;
        const json doc = run.document();
        EXPECT_TRUE(doc["complete"].get<bool>()) << c.note;
        const json lens = stepNamed(doc, "lens");
        EXPECT_FALSE(lens["found"].get<bool>()) << c.note << ": " << lens.dump();
        EXPECT_NE(lens["note"].get<std::string>().find(c.note), std::string::npos) << lens["note"];
        const json rendering = stepNamed(doc, "rendering");
        EXPECT_TRUE(rendering["lens"].is_null()) << c.note;
        // The whole object is compared: each correction must be reported as off, and an additional
        // entry would fail as well.
        EXPECT_EQ(rendering["corrections"],
                  (json{{"distortion", false}, {"tca", false}, {"vignetting", false}}))
            << c.note;
    }
}

// A camera without colour matrices has no temperature for its white balance:
// the as-shot road still renders with the camera's multipliers.
TEST_F(Road, WithoutCameraMatricesTheAsShotRoadStillRenders) {
    DngDescription d = shotDng();
    // Matrix and illuminant are removed together, so nothing is left to turn the multipliers into
    // a temperature. The report must then hold null and a note instead of a number.
    d.colorMatrix1.reset();
    d.calibrationIlluminant1.reset();
    const DevelopRun run = develop(write("plain.dng", d));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const json doc = run.document();
    const json asShot = stepNamed(doc, "as-shot white balance");
    EXPECT_TRUE(asShot["temperature"].is_null());
    EXPECT_TRUE(asShot.contains("note"));
    EXPECT_EQ(stepNamed(doc, "rendering")["whiteBalance"]["source"], "as shot");
    EXPECT_TRUE(fs::exists(out() / "developed.jpg"));
}

TEST_F(Road, PrintsNumberedBlocksForPeople) {
    // The empty last argument drops --json and so selects the text report.
    const DevelopRun run = develop(write("shot.dng", shotDng()), "");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    std::size_t at = 0;
    for (const char* heading : {"1. develop object", "2. setup", "3. unpack", "4. as-shot white balance",
                                "5. multipliers", "6. preview", "7. lens", "8. rendering", "9. cleanup",
                                "road complete"}) {
        // Each search starts where the previous heading was found, so a heading that is printed
        // too early is not found and the test stops.
        at = run.output.find(heading, at);
        ASSERT_NE(at, std::string::npos) << heading << " missing or out of order in\n" << run.output;
    }
    // Nested entries of the report appear in the text as dotted names.
    EXPECT_NE(run.output.find("    lens.model: Tessera 10-50mm f/2.8\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("rendering: "), std::string::npos) << "progress belongs on stderr";
}

} // namespace
