// `dravik wb`, run as a user would run it.

#include "CameraFiles.h"
#include "ColorTemperatureTestDigits.h"
#include "DngFixtures.h"

#include <Common/ScratchDirectory.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// Runs the wb command through a shell and checks exit status, standard output and error lines
// together. Arguments are quoted one by one, standard output is read through a pipe and standard
// error through a scratch file, and one struct carries all three back to the test. The tests cover
// conversions from numbers alone, the as-shot balance of raw files, DNG files built so that the
// right balance is known beforehand, and refusals of bad input. The test that reads the camera
// file named here is skipped where that file is not installed.
const std::string kCanonRaw = tests::helpers::kCanonEos30dRaw.string();

struct WbRun {
    // Stays -1 when the shell could not be started or did not exit normally, so it cannot be
    // mistaken for a status of the program.
    int exitStatus = -1;
    std::string out;
    std::vector<std::string> errorLines;
};

// The shell takes everything between single quotes literally except the quote itself, which is
// written by closing, adding an escaped quote and opening again: a'b becomes 'a'\''b'. An empty
// argument becomes '' and still counts as an argument.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

WbRun runWb(const std::vector<std::string>& arguments) {
    // Must outlive the reading of the error file at the end, since that file lies inside it.
    const common::ScratchDirectory scratch;
    const std::filesystem::path errors = scratch.path() / "wb.err";
    std::string command = quoted(DRAVIK_CLI_PROGRAM) + " wb";
    for (const std::string& argument : arguments) {
        command += ' ';
        command += quoted(argument);
    }
    // popen hands back a single stream, so standard error goes to a file. That also keeps the two
    // apart, which the tests for empty output and empty errors need.
    command += " 2>";
    command += quoted(errors.string());

    WbRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    // Reads until the pipe is at its end, before pclose waits for the command. Appending by count
    // keeps zero bytes in the output.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code. A shell ended by a signal has no exit code
    // and is reported as -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    std::ifstream errorFile(errors);
    // Read after pclose, when the command has ended and the file is complete. A last line without
    // a line end still counts, and an empty file gives no lines.
    for (std::string line; std::getline(errorFile, line);) run.errorLines.push_back(line);
    return run;
}

// parse throws on output that is not JSON, including empty output, so callers check the exit
// status first.
nlohmann::json parsed(const WbRun& run) { return nlohmann::json::parse(run.out); }

TEST(WbCommand, ConvertsWithoutAFile) {
    // The patterns fix the leading digits and leave the rest open, and accept 1 as well as 1.0.
    // The same white reads 6503 K without a type and 7068 K with type 2; raising the lowest
    // temperature to 7500 moves the latter up to that bound.
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {{"--type", "2", "--temperature", "5400"},
         R"(fromTemperature\.multipliers: \[0\.948\d*,1(\.0)?,0\.968\d*,1(\.0)?\])"},
        {{"--rgb", "1,1,1"}, R"(fromRGB\.temperature: 6503\.\d+)"},
        {{"--type", "2", "--rgb", "1,1,1"}, R"(fromRGB\.temperature: 7068\.\d+)"},
        {{"--awb", "1,1,1", "--type", "1"}, R"(awb\.multipliers: \[1\.037\d*,1(\.0)?,0\.929\d*,1(\.0)?\])"},
        {{"--type", "2", "--temperature", "6500", "--tint", "2"}, R"(fromTemperature\.tint: 2(\.0)?)"},
        {{"--type", "2", "--rgb", "1,1,1", "--lowest-temperature", "7500"}, R"(fromRGB\.temperature: 7500\.\d+)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const WbRun run = runWb(c.arguments);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_TRUE(run.errorLines.empty());
        EXPECT_TRUE(std::regex_search(run.out, std::regex(c.line))) << run.out;
    }
}

TEST(WbCommand, JsonCarriesTheBoundsAndEveryRequestedConversion) {
    const WbRun run = runWb({"--type", "2", "--temperature", "5400", "--rgb", "1,1,1", "--awb", "1,1,1",
                           "--lowest-tint", "0", "--highest-tint", "2", "--json"});
    ASSERT_EQ(run.exitStatus, 0);
    const nlohmann::json j = parsed(run);
    EXPECT_TRUE(j["file"].is_null());
    EXPECT_EQ(j["rawDataType"], 2);
    EXPECT_EQ(j["model"], "display");
    // This bound was not given on the command line, so the report must show defaults as well as
    // bounds that were set, such as the highest tint of 2.
    EXPECT_EQ(j["lowestTemperature"], 3200);
    EXPECT_EQ(j["highestTint"], 2);
    EXPECT_DIGITS(j["fromTemperature"]["multipliers"][0].get<double>(), "0.9481");
    // The JSON library compares numbers by value, so 1.0 in the report equals the integer 1 here.
    EXPECT_EQ(j["fromRGB"]["rgb"], nlohmann::json::array({1, 1, 1}));
    EXPECT_TRUE(j["fromRGB"]["tint"].is_number());
    EXPECT_EQ(j["awb"]["multipliers"].size(), 4u);
    // Without a file there is no as-shot balance, and the entry is left out entirely, whereas file
    // is present and null.
    EXPECT_FALSE(j.contains("asShot"));
}

TEST(WbCommand, DescribesTheAsShotWhiteBalanceOfARawFile) {
    if (!std::filesystem::exists(kCanonRaw)) GTEST_SKIP() << kCanonRaw << " is missing (Debian package rawtran-doc)";
    const WbRun run = runWb({kCanonRaw, "--temperature", "5000", "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    const nlohmann::json j = parsed(run);
    EXPECT_EQ(j["file"], kCanonRaw);
    EXPECT_EQ(j["model"], "spectral");
    const double asShot = j["asShot"]["temperature"].get<double>();
    EXPECT_GT(asShot, 3200);
    EXPECT_LT(asShot, 12000);
    EXPECT_EQ(j["asShot"]["multipliers"].size(), 4u);
    // Index 1 is green, to which the multipliers are normalised.
    EXPECT_EQ(j["fromTemperature"]["multipliers"][1], 1);
    EXPECT_GT(j["fromTemperature"]["multipliers"][0].get<double>(), 0);
}

// A file that holds no as-shot balance is balanced from its picture: grey
// seen by a camera whose red reads half and blue 0.8 of green.
TEST(WbCommand, BalancesAFileWithoutAsShotBalanceFromItsPicture) {
    const common::ScratchDirectory scratch;
    tests::helpers::DngDescription d = tests::helpers::bayerDng();
    // Without the neutral the file states no balance, which forces the command to derive one from
    // the samples.
    d.asShotNeutral.reset();
    d.colorMatrix1 = std::vector<tests::helpers::SignedRational>{
        {7034, 10000}, {-1804, 10000}, {-1014, 10000}, {-4420, 10000}, {12564, 10000},
        {2058, 10000}, {-851, 10000},  {1994, 10000},  {5758, 10000}};
    d.calibrationIlluminant1 = 21;
    // The loop writes one sample per pixel by index, so the buffer must first have exactly width
    // times height entries.
    d.samples.resize(std::size_t{d.width} * d.height);
    for (std::uint32_t y = 0; y < d.height; ++y)
        for (std::uint32_t x = 0; x < d.width; ++x) {
            // Even rows and columns hold red, odd rows and columns blue, and the remaining two
            // places of each 2 x 2 cell green.
            const bool red = y % 2 == 0 && x % 2 == 0, blue = y % 2 == 1 && x % 2 == 1;
            // Multipliers undo the camera's response: 2000 / 1000 = 2 for red and 2000 / 1600 =
            // 1.25 for blue, with both greens at 1. These are the values expected below.
            d.samples[std::size_t{y} * d.width + x] = red ? 1000 : (blue ? 1600 : 2000);
        }
    const std::string raw = scratch.writeFile("unbalanced.dng", tests::helpers::writeDng(d)).string();

    const WbRun run = runWb({raw, "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    const nlohmann::json asShot = parsed(run)["asShot"];
    EXPECT_EQ(asShot["source"], "automatic — the file holds no as-shot balance");
    const std::vector<double> expected = {2, 1, 1.25, 1};
    ASSERT_EQ(asShot["automaticMultipliers"].size(), 4u);
    for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(asShot["automaticMultipliers"][c].get<double>(), expected[c], 1e-4);
    EXPECT_TRUE(asShot["temperature"].is_number()) << asShot.dump();
}

// A DNG whose as-shot neutral is not normalised to green (converters write
// greens of 0.42 or 0.93) stands for the same light as its normalised form:
// the temperature and tint are those of the multipliers it amounts to.
TEST(WbCommand, ReadsAnUnnormalisedNeutralAsTheLightItStandsFor) {
    const common::ScratchDirectory scratch;
    // The three parts of the neutral are given in thousandths, so 500, 1000, 800 stands for 0.5,
    // 1, 0.8.
    const auto temperatureOf = [&](const char* name, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
        tests::helpers::DngDescription d = tests::helpers::bayerDng();
        d.asShotNeutral = std::vector<tests::helpers::Rational>{{red, 1000}, {green, 1000}, {blue, 1000}};
        d.colorMatrix1 = std::vector<tests::helpers::SignedRational>{
            {7034, 10000}, {-1804, 10000}, {-1014, 10000}, {-4420, 10000}, {12564, 10000},
            {2058, 10000}, {-851, 10000},  {1994, 10000},  {5758, 10000}};
        d.calibrationIlluminant1 = 21;
        const WbRun run = runWb({scratch.writeFile(name, tests::helpers::writeDng(d)).string(), "--json"});
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        return parsed(run)["asShot"];
    };
    const nlohmann::json normalised = temperatureOf("normalised.dng", 500, 1000, 800);
    for (const std::uint32_t green : {420u, 930u, 1300u}) {
        // Scales all three by the same factor: green 420 gives 210, 420, 336, still 0.5 : 1 : 0.8.
        // The division is on integers, so green must be a multiple of 10 to keep the ratio exact.
        const nlohmann::json scaled = temperatureOf("scaled.dng", 500 * green / 1000, green, 800 * green / 1000);
        EXPECT_NEAR(scaled["temperature"].get<double>(), normalised["temperature"].get<double>(), 1.0) << green;
        EXPECT_NEAR(scaled["tint"].get<double>(), normalised["tint"].get<double>(), 1e-3) << green;
    }
}

// A wrong command line exits 2 before anything is tried; a file that cannot
// be used exits 1. Either way: one line, nothing on stdout, and never an
// answer computed from a value that is out of range.
TEST(WbCommand, RefusesBadInputWithOneLine) {
    constexpr int kFile = 1;
    constexpr int kArguments = 2;
    // 1e39 and 1e308 are finite as doubles but beyond float, and 1e-60 would become 0 as a float.
    // The bounds -10 and -5 are in order, so only their sign can be refused. 20000 and 1.6 are
    // compared with the default upper bounds. The camera file with --type expects status 2 whether
    // or not that file is installed.
    const struct {
        std::vector<std::string> arguments;
        int exitStatus;
        const char* message;
    } cases[] = {
        {{"/nonexistent/file.CR2"}, kFile, "no such file"},
        {{"/"}, kFile, "is a directory"},
        {{"/etc/passwd"}, kFile, "not a raw file"},
        {{"/dev/null"}, kFile, "not a regular file"},
        {{"--rgb", "1,2"}, kArguments, "not three finite numbers"},
        {{"--rgb", "1,2,3,4"}, kArguments, "not three finite numbers"},
        {{"--rgb", "1,,3"}, kArguments, "not three finite numbers"},
        {{"--rgb", "a,b,c"}, kArguments, "not three finite numbers"},
        {{"--awb", "nan,1,1"}, kArguments, "not three finite numbers"},
        {{"--awb", "1e39,1,1"}, kArguments, "not three finite numbers"},
        {{"--type", "2", "--temperature", "warm"}, kArguments, "--temperature: 'warm' is not a number"},
        {{"--type", "2", "--temperature", "5000", "--highest-tint", "inf"}, kArguments, "is not a finite number"},
        {{"--type", "2", "--temperature", "0"}, kArguments, "--temperature: '0' is not a positive number"},
        {{"--type", "2", "--temperature", "-5"}, kArguments, "is not a positive number"},
        {{"--type", "2", "--temperature", "1e308"}, kArguments, "--temperature: '1e308' is too large"},
        {{"--type", "2", "--temperature", "1e-60"}, kArguments, "is too close to 0"},
        {{"--type", "2", "--rgb", "1,1,1", "--lowest-temperature", "-10", "--highest-temperature", "-5"}, kArguments,
         "--lowest-temperature: '-10' is not a positive number"},
        {{"--type", "2", "--rgb", "1,1,1", "--lowest-temperature", "9000", "--highest-temperature", "3000"},
         kArguments, "--lowest-temperature 9000 is above --highest-temperature 3000"},
        {{"--type", "2", "--rgb", "1,1,1", "--lowest-temperature", "20000"}, kArguments,
         "--lowest-temperature 20000 is above --highest-temperature 12000"},
        {{"--type", "2", "--rgb", "1,1,1", "--lowest-tint", "1.6"}, kArguments,
         "--lowest-tint 1.6 is above --highest-tint 1.5"},
        {{"--type", "5", "--rgb", "1,1,1"}, kArguments, "not a raw data type"},
        {{"--temperature", "5000"}, kArguments, "needs a FILE"},
        {{"--type", "0", "--temperature", "5000"}, kArguments, "needs a FILE"},
        {{"--tint", "1.2", "--rgb", "1,1,1"}, kArguments, "--tint needs --temperature"},
        {{kCanonRaw, "--type", "2"}, kArguments, "--type applies only without a FILE"},
        {{}, kArguments, "nothing to do"},
        {{"--rgb", std::string("1,\x1b[2J,1")}, kArguments, "\\x1B[2J"},  // never sent raw to the terminal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const WbRun run = runWb(c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        // Stops the test unless there is exactly one line, because the checks below index the
        // first.
        ASSERT_EQ(run.errorLines.size(), 1u);
        EXPECT_EQ(run.errorLines[0].rfind("dravik wb: ", 0), 0u) << run.errorLines[0];
        EXPECT_NE(run.errorLines[0].find(c.message), std::string::npos) << run.errorLines[0];
        // Written out in full, 1e308 would take 309 digits and break this limit.
        EXPECT_LT(run.errorLines[0].size(), 200u) << "no number spelled out in full";
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// The same holds across the program: a wrong command line exits 2.
TEST(WbCommand, UnknownOptionsAndMissingCommandsAreWrongArguments) {
    // One option is unknown and the other is known but lacks its value; both count as wrong
    // arguments.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--colour", "red"}, std::vector<std::string>{"--temperature"}}) {
        EXPECT_EQ(runWb(arguments).exitStatus, 2) << arguments.front();
    }
}

} // namespace
