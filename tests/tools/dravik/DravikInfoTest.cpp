// `dravik info --json` on a real raw file and on a file that is not there.

#include "CameraFiles.h"
#include "DngFixtures.h"
#include "FileBytes.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>
#include <Dravik/DVKRawDevelop.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using tests::helpers::runCommand;
using tests::helpers::shellQuoted;
using common::ScratchDirectory;
using nlohmann::json;

// A genuine Canon EOS 30D raw from Debian's rawtran-doc package.
const std::filesystem::path& kCanonRaw = tests::helpers::kCanonEos30dRaw;

// What one run of the program left behind, with standard error already split into lines so that a
// test can compare the whole list at once.
struct InfoRun {
    // Starts as a status no expectation here accepts.
    int exitStatus = -1;
    std::string standardOutput;
    // Empty when the run wrote nothing to standard error, so comparing with an empty vector proves
    // there was no warning.
    std::vector<std::string> errorLines;
};

// Builds one shell command with each path quoted, runs it, and gathers the result. runCommand
// hands back standard output, so standard error goes through a file in a directory made for this
// call alone.
InfoRun runInfo(const std::vector<std::string>& files) {
    const ScratchDirectory dir;
    const std::filesystem::path errors = dir.path() / "stderr.txt";
    std::string command = shellQuoted(DRAVIK_CLI_PROGRAM) + " info --json";
    for (const std::string& file : files) command += " " + shellQuoted(file);
    command += " 2>" + shellQuoted(errors.string());

    const tests::helpers::CommandResult result = runCommand(command);
    InfoRun run{result.exitStatus, result.standardOutput, {}};
    // Must be read before this function returns, while dir is still in scope.
    const std::vector<std::uint8_t> errorBytes = tests::helpers::readFileBytes(errors);
    std::istringstream errorText(std::string(errorBytes.begin(), errorBytes.end()));
    // getline drops the newline and yields nothing for empty text: "a\nb\n" gives two entries, and
    // a last line without a newline still counts as one.
    for (std::string line; std::getline(errorText, line);) run.errorLines.push_back(line);
    return run;
}

// Every property of the develop object, under its own name.
const std::set<std::string> kDescriptionKeys = {
    "file", "filters", "rawWidth", "rawHeight", "imageWidth", "imageHeight", "marginTop", "marginLeft",
    "focal", "lensModel", "lensMake", "bps", "ISOSpeed", "aperture", "shutter", "focalLen", "deviceMaker",
    "deviceModel", "gpsLatitude", "gpsLongitude", "gpsLatref", "gpsLongref", "orientation", "flipped",
    "rawDataType", "colorMatrix", "whiteBalance", "shotCameraWhiteBalance", "scaleMul", "blackWhiteLevel",
    "cblack", "white", "dataMaximum", "baselineExposure", "lowestTemperature", "highestTemperature",
    "lowestTint", "highestTint", "camXYZ", "xyzCam", "sensorData"};

// A set forgets order, so tests built on it check which properties are written, not the sequence
// they come in.
std::set<std::string> keysOf(const json& object) {
    std::set<std::string> keys;
    for (const auto& item : object.items()) keys.insert(item.key());
    return keys;
}

// A JSON number written for a single-precision value reads back as that float.
void expectSameFloat(const json& written, float expected, const std::string& what) {
    // A fatal assertion leaves only this helper; the caller goes on with its next value. A null or
    // a string in place of the number stops here, before get<double>() could throw.
    ASSERT_TRUE(written.is_number()) << what;
    // Narrowing comes first because the text may hold fewer digits than the widened float: 0.1
    // read as a double differs from 0.1f widened to double, yet narrows to exactly 0.1f. No
    // tolerance is allowed.
    EXPECT_EQ(static_cast<float>(written.get<double>()), expected) << what;
}

void expectFloatLanes(const json& written, const std::vector<float>& expected, const std::string& what) {
    ASSERT_TRUE(written.is_array()) << what;
    // Has to be fatal: indexing a const json array past its end is undefined, and the loop below
    // runs to the expected size.
    ASSERT_EQ(written.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        expectSameFloat(written[i], expected[i], what + "[" + std::to_string(i) + "]");
}

// Applies expectFloatLanes to each row, which also checks the row's own length. Labels nest, so a
// mismatch in the second row's third value is reported as camXYZ[1][2].
void expectFloatRows(const json& written, const std::vector<std::vector<float>>& expected, const std::string& what) {
    ASSERT_TRUE(written.is_array()) << what;
    ASSERT_EQ(written.size(), expected.size()) << what;
    for (std::size_t r = 0; r < expected.size(); ++r)
        expectFloatLanes(written[r], expected[r], what + "[" + std::to_string(r) + "]");
}

// Copies any range of float ranges into the nested vectors expectFloatRows takes, keeping the
// number and length of rows as the library gives them.
template <typename Matrix>
std::vector<std::vector<float>> rowsOf(const Matrix& matrix) {
    std::vector<std::vector<float>> rows;
    for (const auto& row : matrix) rows.emplace_back(row.begin(), row.end());
    return rows;
}

// A simd vector is read lane by lane here because the comparison helpers take a std::vector.
std::vector<float> lanesOf(simd_float4 v) { return {v[0], v[1], v[2], v[3]}; }

// The description must say what the library itself reports for the same file.
void expectDescribes(const json& description, const DVKRawDevelop& develop) {
    // Catches a property too many as well as one too few. It is fatal because the at() calls below
    // throw for an absent key.
    ASSERT_EQ(keysOf(description), kDescriptionKeys);
    EXPECT_EQ(description.at("file"), kCanonRaw.string());

    // Values compared as JSON, without conversion. The braced lists of numbers become JSON arrays,
    // so the order of the elements counts.
    const std::vector<std::pair<std::string, json>> exact = {
        {"filters", develop.filters()},         {"rawWidth", develop.rawWidth()},
        {"rawHeight", develop.rawHeight()},     {"imageWidth", develop.imageWidth()},
        {"imageHeight", develop.imageHeight()}, {"marginTop", develop.marginTop()},
        {"marginLeft", develop.marginLeft()},   {"bps", develop.bps()},
        {"gpsLatitude", develop.gpsLatitude()}, {"gpsLongitude", develop.gpsLongitude()},
        {"orientation", develop.orientation()}, {"flipped", develop.flipped()},
        {"rawDataType", develop.rawDataType()}, {"white", develop.white()},
        {"dataMaximum", develop.dataMaximum()},
        {"blackWhiteLevel", {develop.blackWhiteLevel()[0], develop.blackWhiteLevel()[1]}},
        {"cblack", {develop.cblack()[0], develop.cblack()[1], develop.cblack()[2], develop.cblack()[3]}},
    };
    for (const auto& [key, value] : exact) EXPECT_EQ(description.at(key), value) << key;
    const DVKSensorDataReport& sensorData = develop.sensorDataReport();
    // The status and the null problem are fixed expectations for this complete camera file, while
    // the counters come from the library. The extra parentheses keep the commas inside the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(description.at("sensorData"), (json{{"status", "whole"},
                                                  {"bytesRead", sensorData.bytesRead},
                                                  {"bytesMissing", sensorData.bytesMissing},
                                                  {"dataErrors", sensorData.dataErrors},
                                                  {"jpegWarnings", sensorData.jpegWarnings},
                                                  {"problem", nullptr}}));

    // Kept apart from the exact list because a float stored in json is widened to double, which
    // need not equal the double parsed from the printed text.
    const std::vector<std::pair<std::string, float>> floats = {
        {"focal", develop.focal()},
        {"ISOSpeed", develop.ISOSpeed()},
        {"aperture", develop.aperture()},
        {"shutter", develop.shutter()},
        {"focalLen", develop.focalLen()},
        {"baselineExposure", develop.baselineExposure()},
        {"lowestTemperature", develop.lowestTemperature()},
        {"highestTemperature", develop.highestTemperature()},
        {"lowestTint", develop.lowestTint()},
        {"highestTint", develop.highestTint()},
    };
    for (const auto& [key, value] : floats) expectSameFloat(description.at(key), value, key);

    // Holds pointers to the library's own optionals, so develop has to outlive this table.
    const std::vector<std::pair<std::string, const std::optional<std::string>*>> texts = {
        {"lensModel", &develop.lensModel()},     {"lensMake", &develop.lensMake()},
        {"deviceMaker", &develop.deviceMaker()}, {"deviceModel", &develop.deviceModel()},
        {"gpsLatref", &develop.gpsLatref()},     {"gpsLongref", &develop.gpsLongref()},
    };
    // An optional without a value must appear as null, which differs from a text that is present
    // but empty.
    for (const auto& [key, text] : texts) EXPECT_EQ(description.at(key), *text ? json(**text) : json(nullptr)) << key;

    expectFloatLanes(description.at("whiteBalance"), lanesOf(develop.whiteBalance()), "whiteBalance");
    expectFloatLanes(description.at("shotCameraWhiteBalance"), lanesOf(develop.shotCameraWhiteBalance()),
                     "shotCameraWhiteBalance");
    expectFloatLanes(description.at("scaleMul"), lanesOf(develop.scaleMul()), "scaleMul");

    // Three columns of three: the fourth lane of each column is not written.
    std::vector<std::vector<float>> colourColumns;
    for (const simd_float4& column : develop.colorMatrix().columns)
        colourColumns.push_back({column[0], column[1], column[2]});
    // The outer index is the column: colorMatrix[2][0] is the first lane of the third column. A
    // column written with four values fails the length check.
    expectFloatRows(description.at("colorMatrix"), colourColumns, "colorMatrix");
    expectFloatRows(description.at("camXYZ"), rowsOf(develop.camXYZ()), "camXYZ");
    expectFloatRows(description.at("xyzCam"), rowsOf(develop.xyzCam()), "xyzCam");
}

// Opens the same raw file in the test process, so that the program's output can be compared with
// the library's answers instead of with stored numbers.
class DravikInfo : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body, so a machine without the sample reports a
        // skip and not a failure.
        if (!std::filesystem::exists(kCanonRaw))
            GTEST_SKIP() << kCanonRaw << " is missing: install rawtran-doc (scripts/install-packages.sh)";
        // A fatal failure in SetUp keeps the body from running, so expectDescribes never reads a
        // file that did not open or unpack.
        ASSERT_TRUE(develop.setupWithRawFile(kCanonRaw.string()));
        ASSERT_NE(develop.unpack(), nullptr);
    }

    DVKRawDevelop develop;
};

TEST_F(DravikInfo, OneFileGivesOneObjectWithEveryProperty) {
    const InfoRun run = runInfo({kCanonRaw.string()});
    EXPECT_EQ(run.exitStatus, 0);
    // A complete file must not cause even a warning.
    EXPECT_EQ(run.errorLines, std::vector<std::string>{});

    const json description = json::parse(run.standardOutput);
    ASSERT_TRUE(description.is_object());
    expectDescribes(description, develop);
    // This camera records a lens model but no lens maker: absent text is null.
    EXPECT_TRUE(description.at("lensMake").is_null());
}

TEST_F(DravikInfo, MissingFileIsReportedAndTheOthersStillDescribed) {
    const ScratchDirectory dir;
    // The spaces in the name also show that the path reaches the program as one argument.
    const std::string missing = (dir.path() / "no such photo.CR2").string();
    // The missing file comes first, so the second is described only if the program carries on
    // after a failure.
    const InfoRun run = runInfo({missing, kCanonRaw.string()});
    EXPECT_EQ(run.exitStatus, 1);
    ASSERT_EQ(run.errorLines.size(), 1u);
    EXPECT_NE(run.errorLines[0].find(missing), std::string::npos) << run.errorLines[0];

    const json described = json::parse(run.standardOutput);
    // Two files were asked for, so the result is an array although only one of them could be
    // described; a single argument gives a bare object.
    ASSERT_TRUE(described.is_array());
    ASSERT_EQ(described.size(), 1u);
    expectDescribes(described[0], develop);
}

// A file whose sensor data is missing is still described, with a warning; a
// small file that lacks nothing is described without one.
TEST(DravikInfoSensorData, WarnsOfMissingSensorDataAndStillDescribesTheFile) {
    // Uses generated files and no fixture, so it runs even where the camera sample is not
    // installed.
    const ScratchDirectory dir;
    const std::string stripped = dir.writeFile("stripped.dng", tests::helpers::strippedLosslessDngBytes()).string();
    const std::string small =
        dir.writeFile("dark.dng", tests::helpers::writeDng(tests::helpers::darkLossyDng())).string();
    // Missing sensor data is a warning and not a failure: both rows expect exit status 0, and
    // differ in the reported status and in the exact lines on standard error.
    const struct {
        std::string file;
        const char* status;
        std::vector<std::string> errorLines;
    } cases[] = {
        {stripped, "missing",
         {"dravik info: warning: " + stripped + ": the file holds almost none of its sensor data: the decoder found 0 "
          "bytes for 196608 samples"}},
        {small, "whole", {}},
    };
    for (const auto& c : cases) {
        const InfoRun run = runInfo({c.file});
        EXPECT_EQ(run.exitStatus, 0) << c.file;
        EXPECT_EQ(run.errorLines, c.errorLines);
        const json description = json::parse(run.standardOutput);
        EXPECT_EQ(description.at("sensorData").at("status"), c.status) << c.file;
    }
}

} // namespace
