// The lenticor tool run as a user runs it, on a lensfun-style database the
// test writes itself.

#include "FileBytes.h"
#include "LensfunFixture.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTFuzzyString.h>
#include <Lenticor/LTLenticor.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using common::ScratchDirectory;
using nlohmann::json;
using namespace tests::helpers;

// What one run of the tool left behind, in the three parts the tests judge it by. The exit status
// starts at -1, which no check here accepts, so a run that was never filled in cannot pass for a
// success. Stderr is kept as lines because most failure tests want exactly one.
struct ToolRun {
    int exitStatus = -1;
    std::string standardOutput;
    std::vector<std::string> errorLines;
};

// Gives a test a scratch directory with a small lensfun database in it and the means to run the
// real program there. The usual path is SetUp, then importFixture to turn the database into an
// archive, then lenticor or lenticorJson to query it. GoogleTest builds a new fixture object for
// every test, so no archive carries over from one test to the next. Tests that skip importFixture
// start with no archive at all, and some rely on that.
class LenticorCli : public testing::Test {
protected:
    // Must stay the first member: the initializers of the two paths below call directory.path(),
    // and members are initialized in the order they are declared.
    ScratchDirectory directory;
    std::filesystem::path database = directory.path() / "db";
    // Only a path until an import writes it. The companion file goes by the same path with
    // ".context" added.
    std::filesystem::path archive = directory.path() / "lenses.lca";

    // The directory has to exist before the fixture files can be written into it. Only the
    // database is made here, not the archive.
    void SetUp() override {
        std::filesystem::create_directory(database);
        writeLensfunFixture(database);
    }

    // `shellPrefix` runs before the program in the same shell ("ulimit -f 1; ").
    ToolRun lenticor(const std::vector<std::string>& arguments, const std::string& shellPrefix = "") const {
        // The same file is reused by every run, so it holds the messages of the latest run only.
        // It also counts as an entry of the scratch directory, which matters where a test counts
        // the files there.
        const std::filesystem::path errors = directory.path() / "stderr.txt";
        // With exec the program takes the place of the shell, so the status that comes back is the
        // program's own, and limits or ignored signals set by the prefix still apply to it. The
        // program path and the arguments are quoted, so spaces, "#;" or an empty string reach the
        // program as single arguments; the prefix is not, as the shell has to interpret it.
        std::string command = shellPrefix + "exec " + shellQuoted(LENTICOR_CLI_PROGRAM);
        for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
        command += " 2>" + shellQuoted(errors.string());
        const auto result = tests::helpers::runCommand(command);
        ToolRun run{result.exitStatus, result.standardOutput, {}};
        const auto bytes = tests::helpers::readFileBytes(errors);
        std::istringstream text(std::string(bytes.begin(), bytes.end()));
        // getline drops the line ends, so "a\n" gives one line and not a second, empty one. An
        // empty line between two others does count, and so would break a check for exactly one
        // line.
        for (std::string line; std::getline(text, line);) run.errorLines.push_back(line);
        return run;
    }

    // For runs that must succeed: status 0, a silent stderr and one JSON document on stdout. It
    // does not add --json itself, so the caller has to pass it. The checks are EXPECT because
    // GoogleTest's ASSERT macros need a function returning void. Output that is no JSON, an empty
    // one included, makes parse throw, which fails the test.
    json lenticorJson(const std::vector<std::string>& arguments) const {
        const ToolRun run = lenticor(arguments);
        // The first error line is shown only if there is one, since front() on an empty vector is
        // undefined.
        EXPECT_EQ(run.exitStatus, 0) << (run.errorLines.empty() ? "" : run.errorLines.front());
        EXPECT_TRUE(run.errorLines.empty());
        return json::parse(run.standardOutput);
    }

    // Runs the import through the program itself, so the tests that start here depend on it
    // working. It leaves both the archive and its companion in the directory. The counts 2 and 2
    // are the lenses and files writeLensfunFixture provides; a change to that fixture has to be
    // carried over here. A failed ASSERT ends this helper only, and the calling test goes on,
    // marked as failed.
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
    // Stops the test before acme[0] is read: indexing a const json array past its end is
    // undefined.
    ASSERT_EQ(acme.size(), 1u);
    // The length is spelled out as the record is laid out. A fixed part of 22 bytes holds four
    // 4-byte floats and three 2-byte counts. Then come two distortion entries of 32 bytes (8
    // values), two TCA entries of 56 (14 values) and one vignetting entry of 28 (7 values), 226
    // bytes in all. The position counts from the start of the data block, not of the file, hence 0
    // for the first lens.
    EXPECT_EQ(acme[0], json({{"pos", 0}, {"len", 22 + 2 * 32 + 2 * 56 + 28}, {"maker", "Acme"},
                             {"model", "Acme Zoom 24-70mm f/2.8"}}));
    const json bolt = lenticorJson({"lenses", archive.string(), "Bolt", "--json"});
    ASSERT_EQ(bolt.size(), 1u);
    // Records stand back to back without padding, so the second begins at 226, where the first
    // ends.
    EXPECT_EQ(bolt[0].at("pos"), acme[0].at("len"));
    // A lens without calibrations is the fixed part alone.
    EXPECT_EQ(bolt[0].at("len"), 22);
}

TEST_F(LenticorCli, FindPrintsEveryFieldOfTheLens) {
    importFixture();
    // The maker is given in another case and the model without the "Acme " that the stored name
    // begins with, so this also shows that find does not need the exact names.
    const json lens = lenticorJson({"find", archive.string(), "ACME", "Zoom 24-70mm f/2.8", "--json"});
    // Run a second time and parsed as ordered_json, because plain json sorts its keys and would
    // hide the order in which the program printed them.
    const auto printed = nlohmann::ordered_json::parse(
        lenticor({"find", archive.string(), "ACME", "Zoom 24-70mm f/2.8", "--json"}).standardOutput);
    std::vector<std::string> keys; // in the order printed
    for (const auto& item : printed.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"maker", "model", "minFocal", "maxFocal", "minAperture", "maxAperture",
                                              "distortionCorr", "tcaCorr", "vignettingCorr"}));
    EXPECT_EQ(lens.at("maker"), "Acme");
    EXPECT_EQ(lens.at("model"), "Acme Zoom 24-70mm f/2.8");
    // The float nearest 2.8, widened to double, is about 2.79999995 and would not equal the 2.8
    // written here. The check holds only because the number is printed in its short form.
    EXPECT_EQ(lens.at("minAperture"), 2.8); // single precision printed as its shortest decimals
    // The terms have a fixed length of five, so the list is filled up with zeros after the third.
    EXPECT_EQ(lens.at("distortionCorr")[0],
              json({{"model", 3}, {"focal", 24}, {"realFocal", 24.6}, {"terms", {0.01, -0.02, 0.03, 0, 0}}}));
    // Twelve terms here, against five for distortion and three for vignetting; with the model and
    // focal length they make up the 14 values of a TCA entry.
    EXPECT_EQ(lens.at("tcaCorr")[1],
              json({{"model", 1}, {"focal", 70}, {"terms", {1.0004, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}));
    EXPECT_EQ(lens.at("vignettingCorr")[0], json({{"model", 1},
                                                  {"focal", 24},
                                                  {"aperture", 2.8},
                                                  {"distance", 10},
                                                  {"terms", {-0.5, 0.2, -0.1}}}));

    // A lens without calibrations prints null, not an empty list, so a reader of the JSON has to
    // allow for null before indexing. The text form below says "none" for the same thing.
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
    // Neither --fuzziness nor --options was given, so this also pins the defaults the program
    // reports, 0.0 and 1. The score is compared exactly, which works only if the printed number
    // has enough digits to give back the same double.
    EXPECT_EQ(plain, json({{"candidate", "hello world"},
                           {"query", "hw"},
                           {"fuzziness", 0.0},
                           {"options", 1},
                           {"score", LTFuzzyString::scoringString("hello world", "hw")}}));
    // The check above shows only that program and library agree, and both could drift together.
    // This one ties the score to a fixed value, 15/22 or about 0.682.
    EXPECT_NEAR(plain.at("score").get<double>(), 15.0 / 22.0, 1e-12);
    // The option is passed as a plain number, and 4 has to select the same scoring as the
    // library's named constant.
    EXPECT_EQ(lenticorJson({"score", "hello world", "hw", "--options", "4", "--json"}).at("score"),
              LTFuzzyString::scoringString("hello world", "hw", 0.0, LTFuzzyScoreOptionWholeLengthRatio));
    EXPECT_EQ(lenticorJson({"score", "melon", "mellow", "--fuzziness", "0.5", "--json"}).at("score"),
              LTFuzzyString::scoringString("melon", "mellow", 0.5));
    // Without --json the output has to start with the number, as stod throws otherwise, and again
    // it has to carry full precision.
    EXPECT_EQ(std::stod(lenticor({"score", "acme", "bolt"}).standardOutput),
              LTFuzzyString::scoringString("acme", "bolt"));
}

// Every failure: nothing on stdout, one line on stderr, exit status 1.
TEST_F(LenticorCli, FailuresSayWhatWentWrongOnOneLine) {
    // Needed twice: the cases about unmatched names query a good archive, and the failing imports
    // need an existing archive to leave alone.
    importFixture();
    const std::filesystem::path broken = directory.path() / "broken";
    std::filesystem::create_directory(broken);
    writeText(broken / "broken.xml", kMalformedXml);
    const std::filesystem::path textFile = directory.path() / "notes.lca";
    writeText(textFile, "these are not lenses");
    const std::filesystem::path emptyArchive = directory.path() / "empty.lca";
    // Writes a well-formed archive with nothing in it. It must be told apart from a file that is
    // no archive, so it gets the answers "holds no lenses" and "no lens matches" instead.
    LTLenticor(emptyArchive.string()).archiveLenses({});
    const std::filesystem::path missing = directory.path() / "missing.lca";

    // The message is searched for anywhere in the line, so a case may give only the part that
    // matters. Two cases set rules for names: empty names match nothing, and the lenses command
    // takes the maker exactly as stored, so "acme" does not find "Acme" although find accepts
    // "ACME". The last case puts the output below a path that does not exist.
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
    };
    // Read once before the loop and compared once after it, so the check covers all three failing
    // imports.
    const auto archiveBefore = tests::helpers::readFileBytes(archive);
    for (const auto& c : cases) {
        const ToolRun run = lenticor(c.arguments);
        // Every case has at least two arguments, the command and a path. A case with only a
        // command would read past the end here.
        const std::string what = c.arguments.front() + " " + c.arguments[1];
        EXPECT_EQ(run.exitStatus, 1) << what;
        EXPECT_EQ(run.standardOutput, "") << what;
        // ASSERT, because the next line reads the first entry.
        ASSERT_EQ(run.errorLines.size(), 1u) << what;
        EXPECT_NE(run.errorLines[0].find(c.message), std::string::npos) << run.errorLines[0];
    }
    // A failed import leaves the archive it would have replaced as it was.
    EXPECT_EQ(tests::helpers::readFileBytes(archive), archiveBefore);
}

// Damage is never printed as data: every query verifies the whole archive
// first and refuses a damaged one with one line naming what is wrong.
TEST_F(LenticorCli, DamagedArchivesAreRefusedByEveryQuery) {
    // One lens with no calibrations gives the smallest useful archive, so the byte positions below
    // can be worked out by hand.
    LTLens lens;
    lens.setMaker("Acme");
    lens.setModel("Zoom");
    lens.setMinFocal(24);
    lens.setMaxFocal(70);
    ASSERT_TRUE(LTLenticor(archive.string()).archiveLensesWithOutcome({lens}).written());
    const std::vector<std::uint8_t> whole = readFileBytes(archive);
    // Header 6 bytes, index of 22 (count, entry at 8 with the text "Acme#;Zoom"), record at 28.
    ASSERT_EQ(whole.size(), 50u);
    // Each case writes `patch` at `at`, then cuts the file or adds to it by `grow` bytes.
    const struct {
        // Names the damage in the failure messages; the program never sees it.
        const char* damage;
        std::size_t at;
        // A patch with zero bytes in it needs its length given. Built from the bare literal, the
        // view would end at the first zero, and the NaN patch would be empty and change nothing.
        // Numbers are stored low byte first: E8 03 00 00 is 1000, and F0 FF FF FF is 4294967280,
        // which plus the record's 22 bytes would wrap round to 6 in 32 bits and look like a valid
        // end. The counts at byte 44 follow the record's four floats, 28 + 16.
        std::string_view patch;
        // Cutting one byte leaves 21 bytes of data for a record that ends at 22; adding one gives
        // a 51st byte that belongs to no record.
        int grow;
        const char* said;
    } cases[] = {
        {"truncated", 0, "", -1, "damaged lens archive: lens 1 (Acme Zoom) ends at byte 22"},
        {"index count of 0xFFFF", 6, "\xFF\xFF", 0, "the index claims 65535 lenses"},
        {"record offset past the end", 8, std::string_view("\xE8\x03\0\0", 4), 0, "starts at byte 1000"},
        {"record offset wrapping", 8, "\xF0\xFF\xFF\xFF", 0, "starts at byte 4294967280"},
        {"record counts of 0xFFFF", 44, "\xFF\xFF\xFF\xFF\xFF\xFF", 0, "65535 distortion"},
        {"NaN focal length", 28, std::string_view("\0\0\xC0\x7F", 4), 0, "minFocal is nan"},
        {"absurd focal length", 32, "\x75\xC3\xFF\x79", 0, "maxFocal is 1.66e+35"},
        {"trailing garbage", 0, "", 1, "1 byte follow the last lens record"},
        {"another format", 0, "\x02", 0, "not a lens archive: format version 2"},
    };
    const std::filesystem::path damagedPath = directory.path() / "damaged.lca";
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = whole;
        // No patch may reach past byte 50, as copy does not enlarge the vector. The longest, six
        // bytes at 44, ends exactly there.
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        // The sum is made in int so that a grow of -1 works as it reads. A byte added by resize is
        // zero.
        bytes.resize(static_cast<std::size_t>(static_cast<int>(bytes.size()) + c.grow));
        {
            // The stream lives in a block of its own, so it is flushed and closed before the
            // program opens the file. Truncating keeps bytes of an earlier, longer case from
            // staying behind.
            std::ofstream out(damagedPath, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // All three reading commands get the same damaged file, and find also gets --json, to show
        // that a refusal stays a plain line on stderr and leaves stdout empty in that form too.
        const std::vector<std::vector<std::string>> queries = {
            {"makers", damagedPath.string()},
            {"lenses", damagedPath.string(), "Acme"},
            {"find", damagedPath.string(), "Acme", "Zoom", "--json"},
        };
        for (const auto& query : queries) {
            const ToolRun run = lenticor(query);
            EXPECT_EQ(run.exitStatus, 1) << c.damage << ", " << query.front();
            EXPECT_EQ(run.standardOutput, "") << c.damage << ", " << query.front();
            ASSERT_EQ(run.errorLines.size(), 1u) << c.damage << ", " << query.front();
            // rfind with position 0 looks at the start of the line only, so a result of 0 means
            // the line begins with this text. The same idiom is used throughout these tests.
            EXPECT_EQ(run.errorLines[0].rfind("lenticor " + query.front() + ": " + damagedPath.string() + ": ", 0), 0u)
                << run.errorLines[0];
            EXPECT_NE(run.errorLines[0].find(c.said), std::string::npos) << c.damage << ": " << run.errorLines[0];
        }
    }
}

// The import reads only regular files (a FIFO never makes it wait, a link
// loop never aborts it), never writes over one of its own inputs, and never
// stores a name other than the file's.
TEST_F(LenticorCli, ImportRefusesWhatItCannotDoWithoutHarm) {
    const std::filesystem::path fifoDatabase = directory.path() / "fifo";
    std::filesystem::create_directory(fifoDatabase);
    writeLensfunFixture(fifoDatabase);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. An import
    // that just opened every .xml file would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((fifoDatabase / "pipe.xml").c_str(), 0600), 0);
    const std::filesystem::path loopDatabase = directory.path() / "loop";
    std::filesystem::create_directory(loopDatabase);
    writeLensfunFixture(loopDatabase);
    // The two links name each other by relative targets, which resolve inside loopDatabase, so
    // following either never reaches a file. Creating the first before its target exists is fine.
    std::filesystem::create_symlink("b.xml", loopDatabase / "a.xml");
    std::filesystem::create_symlink("a.xml", loopDatabase / "b.xml");
    const std::filesystem::path namesDatabase = directory.path() / "names";
    std::filesystem::create_directory(namesDatabase);
    // The index joins maker and model with "#;", as in "Acme#;Zoom", so a maker holding that pair
    // could not be split off again unchanged. The expected position 5:10 is the line where the
    // helper inserts this text and the column of the tag's name, after eight spaces and the "<".
    writeText(namesDatabase / "lens.xml", lensFileWithLine("        <maker>Ac#;me</maker>"));
    const std::filesystem::path linkToInput = directory.path() / "link.lca";
    // The output path differs from every input path as text, so the program has to compare the
    // files the paths lead to, not their names.
    std::filesystem::create_symlink(database / "acme.xml", linkToInput);
    // The companion is an output too: ARCHIVE.context leading to an input.
    const std::filesystem::path linkedCompanion = directory.path() / "linked.lca";
    std::filesystem::create_symlink(database / "bolt.xml", directory.path() / "linked.lca.context");

    // Taken before the first run, so that the comparison at the end shows whether any of the
    // refused imports changed an input.
    const std::vector<std::uint8_t> acmeBefore = readFileBytes(database / "acme.xml");
    const std::vector<std::uint8_t> boltBefore = readFileBytes(database / "bolt.xml");
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"import", fifoDatabase.string(), "-o", archive.string()},
         (fifoDatabase / "pipe.xml").string() + ": cannot read: not a regular file"},
        {{"import", loopDatabase.string(), "-o", archive.string()},
         (loopDatabase / "a.xml").string() + ": cannot read: Too many levels of symbolic links"},
        {{"import", namesDatabase.string(), "-o", archive.string()},
         (namesDatabase / "lens.xml").string() + ":5:10: <maker> \"Ac#;me\" holds \"#;\""},
        {{"import", database.string(), "-o", (database / "acme.xml").string()},
         (database / "acme.xml").string() + " is the same file as the input " + (database / "acme.xml").string()},
        {{"import", database.string(), "-o", linkToInput.string()},
         linkToInput.string() + " is the same file as the input " + (database / "acme.xml").string()},
        {{"import", database.string(), "-o", linkedCompanion.string()},
         linkedCompanion.string() + ".context is the same file as the input " + (database / "bolt.xml").string()},
    };
    for (const auto& c : cases) {
        const ToolRun run = lenticor(c.arguments);
        EXPECT_EQ(run.exitStatus, 1) << c.message;
        EXPECT_EQ(run.standardOutput, "") << c.message;
        ASSERT_EQ(run.errorLines.size(), 1u) << c.message;
        EXPECT_EQ(run.errorLines[0].rfind("lenticor import: " + c.message, 0), 0u) << run.errorLines[0];
    }
    EXPECT_EQ(readFileBytes(database / "acme.xml"), acmeBefore);
    EXPECT_EQ(readFileBytes(database / "bolt.xml"), boltBefore);
    // This test never calls importFixture, so an archive found here could only come from an import
    // that should have been refused.
    EXPECT_FALSE(std::filesystem::exists(archive));
    EXPECT_FALSE(std::filesystem::exists(linkedCompanion));
}

// The companion's place is judged before anything is written: only a free
// name or an earlier companion takes it. Whatever else stands there (the
// user's files, links to anything, the archive itself) stays as it was, and
// so does the archive.
TEST_F(LenticorCli, ImportRefusesACompanionPlaceThatIsNotItsOwn) {
    // Makes a good archive first, then the companion is removed so that the cases can put
    // something else in its place.
    importFixture();
    const std::filesystem::path companion = archive.string() + ".context";
    const std::filesystem::path raw = directory.path() / "IMG_0001.CR2";
    // The size appears in the expected message, "a file of 100000 bytes", so the two have to
    // change together.
    writeText(raw, std::string(100000, 'R'));
    std::filesystem::remove(companion);
    const std::vector<std::uint8_t> archiveBefore = readFileBytes(archive);
    const std::vector<std::uint8_t> rawBefore = readFileBytes(raw);
    const std::string refusal =
        "; a companion file is written only over a free name or an earlier companion file: nothing written";

    const struct {
        std::string what;
        // Puts the obstacle in place. It runs inside the loop, after the place has been cleared,
        // and not when the table is built. The lambdas capture by reference, so the paths they use
        // have to outlive the table.
        std::function<void()> place;
        std::string problem;
    } cases[] = {
        {"a raw file", [&] { std::filesystem::copy_file(raw, companion); },
         " is a file of 100000 bytes that is no companion file"},
        {"a link to a raw file", [&] { std::filesystem::create_symlink(raw, companion); }, " is a symbolic link"},
        {"a link to the archive", [&] { std::filesystem::create_symlink(archive, companion); }, " is a symbolic link"},
        {"a dangling link", [&] { std::filesystem::create_symlink(directory.path() / "gone", companion); },
         " is a symbolic link"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(companion.c_str(), 0600), 0); }, " is a FIFO"},
        {"a directory", [&] { std::filesystem::create_directory(companion); }, " is a directory"},
    };
    for (const auto& c : cases) {
        // remove_all, because one case leaves a directory. For a link it removes the link and not
        // what it leads to, so the raw file and the archive survive the clearing; finding nothing
        // there is no error.
        std::filesystem::remove_all(companion);
        c.place();
        // symlink_status describes the link itself. A call that follows links would report the raw
        // file's type, and for the dangling link nothing at all, so a replaced link could go
        // unnoticed.
        const auto type = std::filesystem::symlink_status(companion).type();
        const ToolRun run = lenticor({"import", database.string(), "-o", archive.string()});
        EXPECT_EQ(run.exitStatus, 1) << c.what;
        EXPECT_EQ(run.standardOutput, "") << c.what;
        ASSERT_EQ(run.errorLines.size(), 1u) << c.what;
        EXPECT_EQ(run.errorLines[0], "lenticor import: " + companion.string() + c.problem + refusal) << c.what;
        EXPECT_EQ(std::filesystem::symlink_status(companion).type(), type) << c.what;
        EXPECT_EQ(readFileBytes(archive), archiveBefore) << c.what;
        EXPECT_EQ(readFileBytes(raw), rawBefore) << c.what;
        // A sixth entry would be something the refused import left behind, such as a temporary
        // file.
        EXPECT_EQ(directory.fileNames().size(), 5u) << c.what;  // db, archive, raw, companion, stderr.txt
    }
}

TEST_F(LenticorCli, RefusedWriteNamesTheLensAtFault) {
    const std::filesystem::path longName = directory.path() / "long";
    std::filesystem::create_directory(longName);
    // The XML is well formed and only the name's length, 70000 characters, is out of bounds, so
    // the import fails when it writes and not when it reads.
    writeText(longName / "long.xml", lensFileWithLine("        <model>" + std::string(70000, 'x') + "</model>"));
    const ToolRun run = lenticor({"import", longName.string(), "-o", archive.string()});
    EXPECT_EQ(run.exitStatus, 1);
    ASSERT_EQ(run.errorLines.size(), 1u);
    EXPECT_NE(run.errorLines[0].find("(the lens at " + (longName / "long.xml").string() + ":2:"), std::string::npos)
        << run.errorLines[0];
    EXPECT_FALSE(std::filesystem::exists(archive));
}

// The import writes the archive's companion beside it, with what the lens
// records leave out.
TEST_F(LenticorCli, ImportWritesTheCompanionBesideTheArchive) {
    const json report = lenticorJson({"import", database.string(), "-o", archive.string(), "--json"});
    EXPECT_EQ(report.at("context"), archive.string() + ".context");
    EXPECT_EQ(report.at("cameras"), 0);
    EXPECT_EQ(report.at("mounts"), 1);
    // Read back through the library, so the contents are checked apart from what the program says
    // about them.
    const auto context = LTReadCatalogueContext(LTCatalogueContextPath(archive.string()));
    ASSERT_TRUE(context.has_value());
    ASSERT_EQ(context->lenses.size(), 2u);
    EXPECT_EQ(context->lenses[0].model, "Acme Zoom 24-70mm f/2.8");
    EXPECT_EQ(context->lenses[0].mounts, std::vector<std::string>{"Acme X"});
    EXPECT_EQ(context->lenses[0].cropFactor, 1.0f);
    EXPECT_EQ(context->lenses[1].mounts, std::vector<std::string>{"Bolt M"});
    // Only "Acme X" is listed as a mount of the catalogue, though the second lens names "Bolt M".
    // A lens may name a mount that has no entry of its own.
    ASSERT_EQ(context->mounts.size(), 1u);
    EXPECT_EQ(context->mounts[0].name, "Acme X");

    const ToolRun text = lenticor({"import", database.string(), "-o", archive.string()});
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_NE(text.standardOutput.find(archive.string() + ".context: "), std::string::npos) << text.standardOutput;

    // Written through to a device, an archive has no place beside it for a companion.
    const json device = lenticorJson({"import", database.string(), "-o", "/dev/null", "--json"});
    EXPECT_EQ(device.at("context"), nullptr);
}

// A companion that cannot be written (a full disk: here a file size limit
// that the archive fits and the companion does not) fails the import, which
// says so; the archive, written first, stays, and the earlier companion, which
// describes the archive that was, goes.
TEST_F(LenticorCli, ImportSaysWhenTheCompanionCannotBeWritten) {
    importFixture();
    const std::filesystem::path companion = archive.string() + ".context";
    // Without an earlier companion the check for its removal at the end would pass for nothing.
    ASSERT_TRUE(std::filesystem::exists(companion));
    const std::filesystem::path mounts = directory.path() / "mounts";
    std::filesystem::create_directory(mounts);
    std::string manyMounts;
    // Twenty names of 30 characters plus their numbers come to 630 characters, which only the
    // companion stores. That pushes it over the limit set below while the archive, with its single
    // lens, stays small.
    for (int i = 0; i < 20; ++i)
        manyMounts += "        <mount>A Mount Of A Rather Long Name " + std::to_string(i) + "</mount>\n";
    writeText(mounts / "lens.xml", lensFileWithLine(manyMounts));

    // A POSIX shell counts ulimit -f in blocks of 512 bytes. Passing the limit raises SIGXFSZ,
    // which by default kills the process. Ignored by the trap, and still ignored after exec, it
    // lets the write fail with an error that the program can report.
    const ToolRun run = lenticor({"import", mounts.string(), "-o", archive.string()}, "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardOutput, "");
    ASSERT_EQ(run.errorLines.size(), 1u);
    EXPECT_EQ(run.errorLines[0].rfind("lenticor import: " + companion.string() + ": not written: ", 0), 0u)
        << run.errorLines[0];
    EXPECT_NE(run.errorLines[0].find("(" + archive.string() + " is written without it; the earlier companion is removed)"),
              std::string::npos)
        << run.errorLines[0];
    ASSERT_TRUE(LTLenticor(archive.string()).verifyArchive().valid());
    // The fixture's archive had Acme and Bolt. Acme alone shows that the new archive has replaced
    // it, and did so in full.
    EXPECT_EQ(LTLenticor(archive.string()).allMakers(), std::vector<std::string>{"Acme"});
    // Asks for the status of the name itself, so even a dangling link left there would fail the
    // check.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(companion)));
}

TEST_F(LenticorCli, MatchRefusesArgumentsWithStatus2AndArchivesItCannotReadWithStatus1) {
    // The archive is good, so the cases that use it can fail on their options alone.
    importFixture();
    const std::filesystem::path textFile = directory.path() / "notes.lca";
    writeText(textFile, "these are not lenses");
    const struct {
        std::vector<std::string> arguments;
        // Status 2 means the command line could not be taken, status 1 that it was understood but
        // the archive could not be read.
        int status;
        std::string message;
    } cases[] = {
        {{"match"}, 2, "archive is required"},
        {{"match", archive.string(), "--focal", "wide"}, 2, "lenticor match: --focal: 'wide' is not a number"},
        {{"match", archive.string(), "--focal", "-35"}, 2, "lenticor match: --focal: '-35' is a negative number"},
        {{"match", archive.string(), "--aperture", "f/2.8"}, 2, "lenticor match: --aperture: 'f/2.8' is not a number"},
        {{"match", archive.string(), "--aperture", "-1"}, 2, "--aperture: '-1' is a negative number"},
        {{"match", archive.string(), "--focal"}, 2, "--focal"},
        {{"match", archive.string(), "--lens-mount", "EF"}, 2, "--lens-mount"},
        {{"match", (directory.path() / "missing.lca").string()}, 1,
         "lenticor match: " + (directory.path() / "missing.lca").string() + ": no such file"},
        {{"match", textFile.string()}, 1, "lenticor match: " + textFile.string() + ": not a lens archive"},
        {{"match", directory.path().string()}, 1, ": is a directory"},
    };
    for (const auto& c : cases) {
        const ToolRun run = lenticor(c.arguments);
        // The third argument tells the cases apart best; where there is none, the last one is
        // used, which also works for the bare command.
        const std::string what = c.arguments.size() > 2 ? c.arguments[2] : c.arguments.back();
        EXPECT_EQ(run.exitStatus, c.status) << what;
        EXPECT_EQ(run.standardOutput, "") << what;
        ASSERT_FALSE(run.errorLines.empty()) << what;
        EXPECT_NE(run.errorLines[0].find(c.message), std::string::npos) << run.errorLines[0];
    }
}

TEST_F(LenticorCli, MatchPrintsTheLensTheCameraAndWhyNot) {
    importFixture();
    // Parsed as ordered_json so that the order of the keys can be checked, both of the whole
    // answer and of the lens inside it.
    const auto printed = nlohmann::ordered_json::parse(
        lenticor({"match", "--json", archive.string(), "--lens-maker", "Acme", "--lens-model", "Zoom 24-70mm f/2.8",
                  "--focal", "35", "--aperture", "4"})
            .standardOutput);
    std::vector<std::string> keys;
    for (const auto& item : printed.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"lens", "confidence", "camera", "reason", "companion"}));
    std::vector<std::string> lensKeys;
    for (const auto& item : printed.at("lens").items()) lensKeys.push_back(item.key());
    EXPECT_EQ(lensKeys, (std::vector<std::string>{"maker", "model", "minFocal", "maxFocal", "minAperture",
                                                  "maxAperture", "distortionCalibrations", "tcaCalibrations",
                                                  "vignettingCalibrations", "cropFactor"}));
    // Dumped and parsed again to turn ordered_json into plain json, which compares objects without
    // regard to the order of their keys. The match reports how many calibrations there are, not
    // the entries that find prints.
    EXPECT_EQ(json::parse(printed.at("lens").dump()), json({{"maker", "Acme"},
                                        {"model", "Acme Zoom 24-70mm f/2.8"},
                                        {"minFocal", 24},
                                        {"maxFocal", 70},
                                        {"minAperture", 2.8},
                                        {"maxAperture", 22},
                                        {"distortionCalibrations", 2},
                                        {"tcaCalibrations", 2},
                                        {"vignettingCalibrations", 1},
                                        {"cropFactor", 1}}));
    // Only the range is checked, above 0 and at most 1, so the scoring may be tuned without
    // changing this test.
    EXPECT_GT(printed.at("confidence").get<double>(), 0.0);
    EXPECT_LE(printed.at("confidence").get<double>(), 1.0);
    EXPECT_EQ(printed.at("camera"), nullptr);  // the fixture knows no cameras
    EXPECT_EQ(printed.at("reason"), nullptr);
    EXPECT_EQ(json::parse(printed.at("companion").dump()),
              json({{"path", archive.string() + ".context"}, {"used", true}, {"problem", nullptr}}));

    const ToolRun text = lenticor({"match", archive.string(), "--lens-maker", "Acme", "--lens-model",
                                   "Zoom 24-70mm f/2.8", "--focal", "35"});
    EXPECT_EQ(text.exitStatus, 0);
    // The expected text stops right before the confidence value for the same reason: a check for
    // the beginning leaves the number open.
    EXPECT_EQ(text.standardOutput.rfind("lens: Acme Zoom 24-70mm f/2.8\nmaker: Acme\nfocal: 24-70 mm\n"
                                        "aperture: f/2.8 to f/22\ncalibrations: 2 distortion, 2 TCA, 1 vignetting\n"
                                        "crop factor: 1\nconfidence: ",
                                        0),
              0u)
        << text.standardOutput;

    // Outside the lens's range: no lens, and why, with status 0.
    const json outside = lenticorJson({"match", "--json", archive.string(), "--lens-maker", "Acme", "--lens-model",
                                       "Zoom 24-70mm f/2.8", "--focal", "200"});
    // The names fit, but 200 mm is beyond the lens's 70 mm, and that alone rules it out. No match
    // still counts as an answer, with status 0, which lenticorJson checks.
    EXPECT_EQ(outside.at("lens"), nullptr);
    EXPECT_EQ(outside.at("confidence"), nullptr);
    ASSERT_TRUE(outside.at("reason").is_string());
    EXPECT_FALSE(outside.at("reason").get<std::string>().empty());
    const ToolRun none = lenticor({"match", archive.string(), "--lens-model", "Nothing Like It 600mm f/11"});
    EXPECT_EQ(none.exitStatus, 0);
    EXPECT_EQ(none.standardOutput.rfind("no match: ", 0), 0u) << none.standardOutput;
    EXPECT_NE(none.standardOutput.find("\ncamera: unknown"), std::string::npos) << none.standardOutput;
}

// A companion the match cannot use is named with what is wrong with it, in
// both forms; the match goes on without it. A FIFO in its place is not waited on.
TEST_F(LenticorCli, MatchSaysWhyTheCompanionIsNotUsed) {
    importFixture();
    const std::string companion = archive.string() + ".context";
    // Read before the loop, since the loop removes the companion at the start of each round. One
    // byte less is enough to count as damage.
    std::vector<std::uint8_t> cut = readFileBytes(companion);
    cut.resize(cut.size() - 1);
    const std::vector<std::string> shot = {"match", archive.string(), "--lens-model", "Acme Zoom 24-70mm f/2.8"};
    const struct {
        std::string what;
        std::function<void()> make;
        // Compared with the JSON output as it is and turned into the line expected in the text
        // form, so both forms have to give the same wording.
        json problem;  // null: no companion, no problem
    } cases[] = {
        {"cut short", [&] { writeText(companion, std::string(cut.begin(), cut.end())); },
         companion + " is damaged: cut short, grown or changed since it was written"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(companion.c_str(), 0600), 0); },
         companion + " is a FIFO, not a regular file"},
        {"none", [] {}, nullptr},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(companion);
        c.make();
        // A copy, so that the same arguments without --json are left for the text run below.
        std::vector<std::string> jsonArguments = shot;
        jsonArguments.push_back("--json");
        const json printed = lenticorJson(jsonArguments);
        EXPECT_EQ(printed.at("companion"), json({{"path", companion}, {"used", false}, {"problem", c.problem}}))
            << c.what;
        EXPECT_EQ(printed.at("lens").at("cropFactor"), nullptr) << c.what;  // known from the companion only
        const ToolRun text = lenticor(shot);
        EXPECT_EQ(text.exitStatus, 0) << c.what;
        // Having no companion is no problem and reads "none"; one that is there but unusable is
        // named together with the reason.
        const std::string line =
            c.problem.is_null() ? "companion: none\n" : "companion: not used: " + c.problem.get<std::string>() + "\n";
        // The leading line break makes sure the text stands at the start of a line and not
        // somewhere within one.
        EXPECT_NE(text.standardOutput.find("\n" + line), std::string::npos) << c.what << ": " << text.standardOutput;
    }
}

// Names and paths as the user gives them need not be UTF-8: the JSON forms
// stay JSON, each ill-formed byte replaced by U+FFFD.
TEST_F(LenticorCli, JsonOutputReplacesBytesThatAreNotUtf8) {
    // U+FFFD in UTF-8. The bytes replaced below are ill-formed in different ways: FF and FE never
    // occur in UTF-8, C3 and E9 begin a sequence that is not continued, and 80 continues one that
    // was never begun.
    const std::string replacement = "\xef\xbf\xbd";
    const std::filesystem::path oddDatabase = directory.path() / "db\xff";
    std::filesystem::create_directory(oddDatabase);
    writeLensfunFixture(oddDatabase);
    const std::filesystem::path oddArchive = directory.path() / "lenses\xc3.lca";

    const json imported = lenticorJson({"import", oddDatabase.string(), "-o", oddArchive.string(), "--json"});
    // Only the printed path is altered. The files keep their names, and so the match below can
    // open the archive by its original bytes.
    EXPECT_EQ(imported.at("directory"), (directory.path() / ("db" + replacement)).string());
    EXPECT_EQ(imported.at("archive"), (directory.path() / ("lenses" + replacement + ".lca")).string());
    EXPECT_EQ(imported.at("context"), (directory.path() / ("lenses" + replacement + ".lca.context")).string());

    // The reason for no lens quotes the name given.
    const json matched =
        lenticorJson({"match", "--json", oddArchive.string(), "--lens-model", "Nothing \xfe Like It 600mm f/11"});
    EXPECT_NE(matched.at("reason").get<std::string>().find("Nothing " + replacement + " Like It"), std::string::npos)
        << matched.dump();
    EXPECT_EQ(matched.at("companion").at("path"),
              (directory.path() / ("lenses" + replacement + ".lca.context")).string());

    const json scored = lenticorJson({"score", "caf\xe9", "\x80x", "--json"});
    EXPECT_EQ(scored.at("candidate"), "caf" + replacement);
    EXPECT_EQ(scored.at("query"), replacement + "x");
    // Scored on the bytes as given, not on the replaced text, although the output shows the
    // latter.
    EXPECT_EQ(scored.at("score"), LTFuzzyString::scoringString("caf\xe9", "\x80x"));
}

// Every command line the program cannot take: one line naming the program
// (and the command) on stderr, nothing on stdout, status 2, as every program
// of ours answers. Help is no error.
TEST_F(LenticorCli, ArgumentErrorsAreOneLineWithStatus2) {
    const std::string commands = "(the commands are import, makers, lenses, find, score, match)";
    const struct {
        std::vector<std::string> arguments;
        // The beginning of the expected line. One case stops after "lenticor score: " and so
        // leaves the rest of the wording open.
        std::string line;
    } cases[] = {
        {{}, "lenticor: no command given " + commands},
        {{"bogus"}, "lenticor: no such command: bogus " + commands},
        {{"--bogus"}, "lenticor: no such option: --bogus"},
        {{"import"}, "lenticor import: --output is required"},
        {{"import", "-o"}, "lenticor import: --output: a value is missing"},
        {{"makers"}, "lenticor makers: archive is required"},
        {{"makers", "a", "b"}, "lenticor makers: one argument too many: b"},
        {{"lenses", "a"}, "lenticor lenses: maker is required"},
        {{"find", "a", "b"}, "lenticor find: model is required"},
        {{"find", "a", "b", "c", "--jsn"}, "lenticor find: no such option: --jsn"},
        {{"score", "a"}, "lenticor score: query is required"},
        {{"score", "a", "b", "--options", "x"}, "lenticor score: "},
        {{"score", "a", "b", "--fuzziness", "nan"}, "lenticor score: --fuzziness must be a finite number"},
        {{"match", "a", "--focal", "wide"}, "lenticor match: --focal: 'wide' is not a number"},
        {{"match", "a", "--lens-mount", "EF"}, "lenticor match: no such option: --lens-mount; one argument too many: EF"},
    };
    // The archives "a" in these cases need not exist: arguments are checked before any file is
    // opened, or the answer would be status 1 with "no such file".
    for (const auto& c : cases) {
        const ToolRun run = lenticor(c.arguments);
        // The first case has no arguments at all, so the expected line has to serve as the label;
        // front() would be undefined there.
        const std::string what = c.line;
        EXPECT_EQ(run.exitStatus, 2) << what;
        EXPECT_EQ(run.standardOutput, "") << what;
        ASSERT_EQ(run.errorLines.size(), 1u) << what;
        EXPECT_EQ(run.errorLines[0].rfind(c.line, 0), 0u) << run.errorLines[0];
    }
    // The first entry spells out its type so that the compiler can deduce the type of the list.
    // Help is tried for the program as a whole and for one command, and it goes to stdout, not
    // stderr.
    for (const std::vector<std::string>& help : {std::vector<std::string>{"--help"}, {"find", "--help"}}) {
        const ToolRun run = lenticor(help);
        EXPECT_EQ(run.exitStatus, 0) << help.front();
        EXPECT_NE(run.standardOutput.find("Usage:"), std::string::npos) << help.front();
        EXPECT_TRUE(run.errorLines.empty()) << help.front();
    }
}

// On the archive the build makes of lensfun's installed database, with
// names as cameras write them.
TEST_F(LenticorCli, MatchFindsRealLensesOnTheBuildsArchive) {
    const std::string built = LENTICOR_BUILD_ARCHIVE;
    // Skipped rather than failed, as this archive depends on a lensfun database being installed
    // where the build ran.
    if (!std::filesystem::exists(built)) GTEST_SKIP() << built << " is not built (no lensfun database)";
    const struct {
        std::vector<std::string> shot;
        json model;           // null: no match
        std::string mount;    // of the camera as the catalogue knows it; empty: unknown
    } cases[] = {
        {{"--camera-maker", "OLYMPUS IMAGING CORP.", "--camera-model", "E-M5", "--lens-maker", "OLYMPUS",
          "--lens-model", "OLYMPUS M.17mm F1.8", "--focal", "17", "--aperture", "1.8"},
         "Olympus M.Zuiko Digital 17mm f/1.8", "Micro 4/3 System"},
        {{"--camera-maker", "Canon", "--camera-model", "Canon EOS 30D", "--lens-model", "EF-S18-55mm f/3.5-5.6",
          "--focal", "35"},
         "Canon EF-S 18-55mm f/3.5-5.6", "Canon EF-S"},
        {{"--camera-maker", "OLYMPUS IMAGING CORP.", "--camera-model", "E-M5", "--lens-model",
          "OLYMPUS M.600mm F0.7 Imaginary", "--focal", "600"},
         nullptr, "Micro 4/3 System"},
    };
    // Lens and camera are judged separately. In the last case no lens fits the invented name, yet
    // the camera is still recognised and its mount reported, so the checks on the camera apply to
    // every case.
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"match", "--json", built};
        arguments.insert(arguments.end(), c.shot.begin(), c.shot.end());
        const json result = lenticorJson(arguments);
        if (c.model.is_null()) {
            EXPECT_EQ(result.at("lens"), nullptr) << result.dump();
            EXPECT_FALSE(result.at("reason").get<std::string>().empty());
        } else {
            ASSERT_TRUE(result.at("lens").is_object()) << result.dump();
            EXPECT_EQ(result.at("lens").at("model"), c.model);
        }
        ASSERT_TRUE(result.at("camera").is_object()) << result.dump();
        EXPECT_EQ(result.at("camera").at("mount"), c.mount);
    }
}

} // namespace
