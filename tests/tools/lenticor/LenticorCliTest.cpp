// The lenticor tool run as a user runs it, on a lensfun-style database the
// test writes itself.

#include "FileBytes.h"
#include "LensfunFixture.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/LTFuzzyString.h>
#include <Lenticor/LTLenticor.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using common::ScratchDirectory;
using nlohmann::json;
using namespace tests::helpers;

struct ToolRun {
    int exitStatus = -1;
    std::string standardOutput;
    std::vector<std::string> errorLines;
};

class LenticorCli : public testing::Test {
protected:
    ScratchDirectory directory;
    std::filesystem::path database = directory.path() / "db";
    std::filesystem::path archive = directory.path() / "lenses.lca";

    void SetUp() override {
        std::filesystem::create_directory(database);
        writeLensfunFixture(database);
    }

    ToolRun lenticor(const std::vector<std::string>& arguments) const {
        const std::filesystem::path errors = directory.path() / "stderr.txt";
        std::string command = shellQuoted(LENTICOR_CLI_PROGRAM);
        for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
        command += " 2>" + shellQuoted(errors.string());
        const auto result = tests::helpers::runCommand(command);
        ToolRun run{result.exitStatus, result.standardOutput, {}};
        const auto bytes = tests::helpers::readFileBytes(errors);
        std::istringstream text(std::string(bytes.begin(), bytes.end()));
        for (std::string line; std::getline(text, line);) run.errorLines.push_back(line);
        return run;
    }

    json lenticorJson(const std::vector<std::string>& arguments) const {
        const ToolRun run = lenticor(arguments);
        EXPECT_EQ(run.exitStatus, 0) << (run.errorLines.empty() ? "" : run.errorLines.front());
        EXPECT_TRUE(run.errorLines.empty());
        return json::parse(run.standardOutput);
    }

    void importFixture() const {
        const json report = lenticorJson({"import", database.string(), "-o", archive.string(), "--json"});
        ASSERT_EQ(report.at("lenses"), 2);
        ASSERT_EQ(report.at("files"), 2);
    }
};

TEST_F(LenticorCli, ImportThenListMakersAndLenses) {
    importFixture();
    EXPECT_EQ(lenticorJson({"makers", archive.string(), "--json"}), json({"Acme", "Bolt"}));
    EXPECT_EQ(lenticor({"makers", archive.string()}).standardOutput, "Acme\nBolt\n");

    // The Acme lens comes first in the data block; the Bolt lens follows it.
    const json acme = lenticorJson({"lenses", archive.string(), "Acme", "--json"});
    ASSERT_EQ(acme.size(), 1u);
    EXPECT_EQ(acme[0], json({{"pos", 0}, {"len", 22 + 2 * 32 + 2 * 56 + 28}, {"maker", "Acme"},
                             {"model", "Acme Zoom 24-70mm f/2.8"}}));
    const json bolt = lenticorJson({"lenses", archive.string(), "Bolt", "--json"});
    ASSERT_EQ(bolt.size(), 1u);
    EXPECT_EQ(bolt[0].at("pos"), acme[0].at("len"));
    EXPECT_EQ(bolt[0].at("len"), 22);
}

TEST_F(LenticorCli, FindPrintsEveryFieldOfTheLens) {
    importFixture();
    const json lens = lenticorJson({"find", archive.string(), "ACME", "Zoom 24-70mm f/2.8", "--json"});
    const auto printed = nlohmann::ordered_json::parse(
        lenticor({"find", archive.string(), "ACME", "Zoom 24-70mm f/2.8", "--json"}).standardOutput);
    std::vector<std::string> keys; // in the order printed
    for (const auto& item : printed.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"maker", "model", "minFocal", "maxFocal", "minAperture", "maxAperture",
                                              "distortionCorr", "tcaCorr", "vignettingCorr"}));
    EXPECT_EQ(lens.at("maker"), "Acme");
    EXPECT_EQ(lens.at("model"), "Acme Zoom 24-70mm f/2.8");
    EXPECT_EQ(lens.at("minAperture"), 2.8); // single precision printed as its shortest decimals
    EXPECT_EQ(lens.at("distortionCorr")[0],
              json({{"model", 3}, {"focal", 24}, {"realFocal", 24.6}, {"terms", {0.01, -0.02, 0.03, 0, 0}}}));
    EXPECT_EQ(lens.at("tcaCorr")[1],
              json({{"model", 1}, {"focal", 70}, {"terms", {1.0004, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}));
    EXPECT_EQ(lens.at("vignettingCorr")[0], json({{"model", 1},
                                                  {"focal", 24},
                                                  {"aperture", 2.8},
                                                  {"distance", 10},
                                                  {"terms", {-0.5, 0.2, -0.1}}}));

    const json prime = lenticorJson({"find", archive.string(), "Bolt", "Prime 50mm f/1.8", "--json"});
    EXPECT_EQ(prime.at("distortionCorr"), nullptr);
    EXPECT_EQ(prime.at("tcaCorr"), nullptr);
    EXPECT_EQ(prime.at("vignettingCorr"), nullptr);

    const std::string text = lenticor({"find", archive.string(), "Bolt", "Prime 50mm f/1.8"}).standardOutput;
    EXPECT_EQ(text, "maker: Bolt\nmodel: Bolt Prime 50mm f/1.8\nminFocal: 50\nmaxFocal: 50\nminAperture: 1.8\n"
                    "maxAperture: 0\ndistortionCorr: none\ntcaCorr: none\nvignettingCorr: none\n");
}

TEST_F(LenticorCli, ScoreReportsTheFuzzyScore) {
    // Exactly what the library computes, printed so that it reads back the same.
    const json plain = lenticorJson({"score", "hello world", "hw", "--json"});
    EXPECT_EQ(plain, json({{"candidate", "hello world"},
                           {"query", "hw"},
                           {"fuzziness", 0.0},
                           {"options", 1},
                           {"score", LTFuzzyString::scoringString("hello world", "hw")}}));
    EXPECT_NEAR(plain.at("score").get<double>(), 15.0 / 22.0, 1e-12);
    EXPECT_EQ(lenticorJson({"score", "hello world", "hw", "--options", "4", "--json"}).at("score"),
              LTFuzzyString::scoringString("hello world", "hw", 0.0, LTFuzzyScoreOptionWholeLengthRatio));
    EXPECT_EQ(lenticorJson({"score", "melon", "mellow", "--fuzziness", "0.5", "--json"}).at("score"),
              LTFuzzyString::scoringString("melon", "mellow", 0.5));
    EXPECT_EQ(std::stod(lenticor({"score", "acme", "bolt"}).standardOutput),
              LTFuzzyString::scoringString("acme", "bolt"));
}

// Every failure: nothing on stdout, one line on stderr, exit status 1.
TEST_F(LenticorCli, FailuresSayWhatWentWrongOnOneLine) {
    importFixture();
    const std::filesystem::path broken = directory.path() / "broken";
    std::filesystem::create_directory(broken);
    writeText(broken / "broken.xml", kMalformedXml);
    const std::filesystem::path textFile = directory.path() / "notes.lca";
    writeText(textFile, "these are not lenses");
    const std::filesystem::path emptyArchive = directory.path() / "empty.lca";
    LTLenticor(emptyArchive.string()).archiveLenses({});
    const std::filesystem::path missing = directory.path() / "missing.lca";

    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"makers", missing.string()}, "lenticor makers: " + missing.string() + ": no such file"},
        {{"lenses", directory.path().string(), "Acme"}, "lenticor lenses: " + directory.path().string() + ": is a directory"},
        {{"find", textFile.string(), "Acme", "Zoom"}, "lenticor find: " + textFile.string() + ": not a lens archive"},
        {{"makers", emptyArchive.string()}, "the archive holds no lenses"},
        {{"find", emptyArchive.string(), "Acme", "Zoom"}, "no lens matches maker \"Acme\" and model \"Zoom\""},
        {{"find", archive.string(), "", ""}, "no lens matches"},
        {{"lenses", archive.string(), "acme"}, "no lenses of maker \"acme\""},
        {{"import", broken.string(), "-o", archive.string()},
         "lenticor import: " + (broken / "broken.xml").string() + ":4:"},
        {{"import", (directory.path() / "nowhere").string(), "-o", archive.string()}, "lenticor import: "},
        {{"import", database.string(), "-o", (missing / "lenses.lca").string()}, "not written: "},
        {{"score", "a", "b", "--fuzziness", "nan"}, "--fuzziness must be a finite number"},
    };
    const auto archiveBefore = tests::helpers::readFileBytes(archive);
    for (const auto& c : cases) {
        const ToolRun run = lenticor(c.arguments);
        const std::string what = c.arguments.front() + " " + c.arguments[1];
        EXPECT_EQ(run.exitStatus, 1) << what;
        EXPECT_EQ(run.standardOutput, "") << what;
        ASSERT_EQ(run.errorLines.size(), 1u) << what;
        EXPECT_NE(run.errorLines[0].find(c.message), std::string::npos) << run.errorLines[0];
    }
    // A failed import leaves the archive it would have replaced as it was.
    EXPECT_EQ(tests::helpers::readFileBytes(archive), archiveBefore);
}

TEST_F(LenticorCli, RefusedWriteNamesTheLensAtFault) {
    const std::filesystem::path longName = directory.path() / "long";
    std::filesystem::create_directory(longName);
    writeText(longName / "long.xml", lensFileWithLine("        <model>" + std::string(70000, 'x') + "</model>"));
    const ToolRun run = lenticor({"import", longName.string(), "-o", archive.string()});
    EXPECT_EQ(run.exitStatus, 1);
    ASSERT_EQ(run.errorLines.size(), 1u);
    EXPECT_NE(run.errorLines[0].find("(the lens at " + (longName / "long.xml").string() + ":2:"), std::string::npos)
        << run.errorLines[0];
    EXPECT_FALSE(std::filesystem::exists(archive));
}

} // namespace
