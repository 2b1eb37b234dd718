// The shot-aware match on the labelled set of lens names as camera bodies
// write them, against an archive of the installed lensfun database with its
// companion: it must keep finding the right entry for nearly every name and
// never give a lens for a name the database lacks.

#include <Common/ScratchDirectory.h>
#include <LensfunImport/LensfunImport.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLensMatcher.h>
#include <Lenticor/LTLenticor.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One data line: the shot given to the matcher and the lens it should find. The line number is the
// one in the file, so that a miss can be looked up there.
struct Row {
    int line = 0;
    LTShot shot;
    std::string expectedMaker, expectedModel;  // "-" for none
};

// Splits at tabs and keeps empty fields. getline yields nothing after a final tab, so that last
// empty field is added by hand: "a\tb\t" gives "a", "b" and "". An empty line gives no fields.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> parts;
    std::stringstream in(line);
    std::string part;
    while (std::getline(in, part, '\t')) parts.push_back(part);
    if (!line.empty() && line.back() == '\t') parts.emplace_back();
    return parts;
}

// The first line that is neither blank nor a comment is the header and is dropped. A file that
// does not open gives no rows, which the test's minimum count catches.
std::vector<Row> labelledRows() {
    std::ifstream in(LENS_NAMES_TSV);
    std::vector<Row> rows;
    std::string line;
    bool header = false;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        if (!header) {
            header = true;
            continue;
        }
        const auto f = fields(line);
        if (f.size() < 8) continue;
        // The first six columns fill the shot in the order of its members. std::stof throws on
        // text without a number, so the focal length and aperture columns need one in every row.
        rows.push_back({number, {f[0], f[1], f[2], f[3], std::stof(f[4]), std::stof(f[5])}, f[6], f[7]});
    }
    return rows;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

TEST(LabelledLensNames, NearlyAllRightAndNoFalseLens) {
    const std::filesystem::path database = lenticor::import::kDefaultLensfunDirectory;
    if (!std::filesystem::is_directory(database)) GTEST_SKIP() << "no lensfun database at " << database;
    const auto rows = labelledRows();
    ASSERT_GE(rows.size(), 150u);

    common::ScratchDirectory scratch("labelled-lens-names");
    const std::string archive = (scratch.path() / "lenses.ltarchive").string();
    const auto imported = lenticor::import::importLensfunDirectory(database);
    ASSERT_FALSE(imported.failure) << imported.failure->text();
    ASSERT_TRUE(LTLenticor(archive).archiveLensesWithOutcome(imported.database.lenses).written());
    // The companion goes after the archive because it is tied to the archive as it stands;
    // rewriting the archive makes it stale.
    ASSERT_TRUE(LTWriteCatalogueContextFor(archive, imported.database.context).written());
    const auto matcher = LTLensMatcher::open(archive);
    // Without its context the matcher would still match by name alone, and the figures below would
    // measure something else.
    ASSERT_TRUE(matcher && matcher->hasContext());

    std::size_t right = 0, falseLenses = 0;
    std::string misses;
    for (const Row& row : rows) {
        const LTMatchResult result = matcher->match(row.shot);
        const bool none = row.expectedMaker == "-";
        const bool correct =
            none ? !result.match
                 : result.match && trimmed(result.match->lens.maker().value_or("")) == trimmed(row.expectedMaker) &&
                       trimmed(result.match->lens.model().value_or("")) == trimmed(row.expectedModel);
        if (correct) {
            ++right;
            continue;
        }
        // Only a lens given for a "-" row counts as false. The wrong lens for a row that expects
        // one is a plain miss, held to the share below.
        if (none) ++falseLenses;
        misses += "line " + std::to_string(row.line) + ": \"" + row.shot.lensModel + "\" on " + row.shot.cameraModel +
                  " gave " +
                  (result.match ? "\"" + result.match->lens.model().value_or("") + "\"" : "none (" + result.reason + ")") +
                  "\n";
    }
    EXPECT_EQ(falseLenses, 0u) << misses;
    // With 150 rows, 146 right (0.973) passes and 145 (0.967) fails.
    EXPECT_GE(static_cast<double>(right) / static_cast<double>(rows.size()), 0.97) << misses;
}

}  // namespace
