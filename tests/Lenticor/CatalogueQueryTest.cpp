// The catalogue queries: best-matching lens, makers, and the lenses of a maker.

#include "TestArchive.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace tests::lenticor;
using common::ScratchDirectory;

// The path is taken from the directory and the catalogue from the path, so the declaration order
// matters: members are initialised in the order they are declared.
class CatalogueQuery : public testing::Test {
protected:
    ScratchDirectory directory;
    std::filesystem::path archivePath = directory.path() / "lenses.lcp";
    LTLenticor catalogue{archivePath.string()};

    // Lenses told apart by their minimum focal length.
    void archive(const std::vector<std::pair<std::string, std::string>>& names) {
        std::vector<LTLens> lenses;
        // Each lens gets its place in the list, counted from 1: the size before the push plus one.
        // That leaves 0 free to mean that nothing is found.
        for (const auto& [maker, model] : names)
            lenses.push_back(makeLens(maker, model, static_cast<float>(lenses.size() + 1)));
        ASSERT_TRUE(catalogue.archiveLensesWithOutcome(lenses).written());
    }
};

// Sets one environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // The old value is copied because setenv may invalidate the pointer from getenv. A
        // variable that was not set leaves old_ absent, which the destructor keeps apart from one
        // set to an empty text.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(CatalogueQuery, LookupPicksTheBestScoringEntry) {
    archive({{"Acme", "Prime 50mm f/1.8 II"},
             {"Acme", "Prime 50mm f/1.4 Pro"},
             {"Bolt", "Zoom 24-70mm"},
             {"Bolt", "Zoom 24-70mm"},
             {"Ölfarbe", "Weitwinkel"},
             {"Acme", ""}});
    const struct {
        std::optional<std::string> maker;
        std::optional<std::string> model;
        float expectedId; // 0: nothing found
    } cases[] = {
        {"Acme", "Prime 50mm f/1.4 Pro", 2},  // maker contained 1.0 + exact model 2.0
        {"acme", "prime 50mm f/1.4 pro", 2},  // containment 1.0 beats the first entry's fuzzy 0.32
        {"Acme Optics", "Prime 50mm f/1.8 II", 1}, // the stored maker lies within the query's
        {"Bolt", "Zoom 24-70mm", 3},          // identical entries: the first wins
        {"ÖLFARBE", "weitwinkel", 5},         // lowercasing beyond ASCII
        {"Acme", "", 6},                      // an empty model equals only an empty stored model
        {std::nullopt, "Zoom 24-70mm", 3},    // an absent maker: the model alone decides
        {"Acme", std::nullopt, 1},            // an absent model: the maker alone decides
        {std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto found = catalogue.findLensWithLensMaker(c.maker, c.model);
        const std::string query = c.maker.value_or("(absent)") + " / " + c.model.value_or("(absent)");
        if (c.expectedId == 0) {
            EXPECT_FALSE(found.has_value()) << query;
            continue;
        }
        ASSERT_TRUE(found.has_value()) << query;
        EXPECT_EQ(found->minFocal(), c.expectedId) << query;
    }
}

TEST_F(CatalogueQuery, LookupReturnsTheCatalogueNamesNotTheQuery) {
    archive({{"Acme", "Prime 50mm f/1.8 II"}, {"Acme", "Prime 50mm f/1.4 Pro"}});
    const auto found = catalogue.findLensWithLensMaker("acme", "prime 50mm f/1.4 pro");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->maker(), "Acme");
    EXPECT_EQ(found->model(), "Prime 50mm f/1.4 Pro");
}

// The only entry is returned although neither its maker nor its model is the one asked for, so a
// caller cannot take a result as proof of a match.
TEST_F(CatalogueQuery, SingleLensIsFoundForAnyQueryThatScoresAtAll) {
    archive({{"Acme", "X"}});
    const auto found = catalogue.findLensWithLensMaker("Zeiss", "Otus");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->maker(), "Acme");
    EXPECT_EQ(found->model(), "X");
}

TEST_F(CatalogueQuery, EntryThatNormalisesToNothingScoresZeroNotInfinity) {
    // "35" and "123" lose every character to normalisation; an infinite score
    // for them would beat the real match.
    archive({{"123", "35"}, {"Acme", "Zoom"}});
    // The entry without letters is archived first, and the first of equals wins, so the Acme lens
    // has to score strictly higher to be found.
    const auto found = catalogue.findLensWithLensMaker("Acme", "Zoom II");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->maker(), "Acme");
}

TEST_F(CatalogueQuery, MakersAreDistinctAndSortedByCollation) {
    archive({{"Bolt", "A"}, {"Acme", "B"}, {"Bolt", "C"}});
    EXPECT_EQ(catalogue.allMakers(), (std::vector<std::string>{"Acme", "Bolt"}));
}

TEST_F(CatalogueQuery, MakerOrderFollowsTheProcessLocale) {
    archive({{"Zeiss", "A"}, {"Ölfarbe", "B"}, {"Acme", "C"}, {"acme", "D"}, {"", "E"}, {"Zeiss", "F"}});
    // The two orders differ only in Ö: the root order treats it as an accented O, before Z, while
    // Swedish has it as a letter after Z.
    const std::vector<std::string> root = {"", "acme", "Acme", "Ölfarbe", "Zeiss"};
    const std::vector<std::string> swedish = {"", "acme", "Acme", "Zeiss", "Ölfarbe"};
    const struct {
        const char* variable;
        const char* value;
        const std::vector<std::string>& expected;
    } cases[] = {
        {"LC_ALL", "C", root},
        {"LC_ALL", "POSIX", root},
        {"LC_ALL", "sv_SE.UTF-8", swedish},
        {"LC_ALL", "", swedish}, // LC_ALL empty: LC_COLLATE decides
    };
    // Swedish here and C in LANG give the rows their meaning: C and POSIX in LC_ALL must override
    // LC_COLLATE, and an empty LC_ALL must fall through to it without reaching LANG.
    const ScopedEnvironment collate("LC_COLLATE", "sv_SE");
    const ScopedEnvironment lang("LANG", "C");
    for (const auto& c : cases) {
        // The catalogue was built before this change, so a row passes only if the order follows
        // the environment at the time of the call.
        const ScopedEnvironment setting(c.variable, c.value);
        EXPECT_EQ(catalogue.allMakers(), c.expected) << c.variable << "=" << c.value;
    }
}

TEST_F(CatalogueQuery, LensesOfAMakerListEachModelOnce) {
    // Written directly so that the numbers in each entry are known: four entries of 22 cover the
    // 88 zero bytes. The two Acme X entries differ only in their first number, and the one at 0 is
    // kept.
    writeFile(archivePath, rawArchive({{0, 22, "Acme#;X"}, {22, 22, "Acme#;X"}, {44, 22, "Acme#;Y"}, {66, 22, "Bolt#;Y"}},
                                      Bytes(88, 0)));
    // The maker must match exactly here: acme and Acm give nothing, while the lens lookup ignores
    // case and accepts a partial maker. An absent maker gives an empty list, not an absent one.
    const struct {
        std::optional<std::string> maker;
        std::vector<LTLensEntry> expected;
    } cases[] = {
        {"Acme", {{0, 22, "Acme", "X"}, {44, 22, "Acme", "Y"}}},
        {"Bolt", {{66, 22, "Bolt", "Y"}}},
        {"acme", {}},
        {"Acm", {}},
        {std::nullopt, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(catalogue.lensesWithMaker(c.maker), c.expected) << c.maker.value_or("(absent)");
}

TEST_F(CatalogueQuery, EmptyArchiveGivesEmptyListsAndNoLens) {
    catalogue.archiveLenses({});
    // An absent result would not equal an empty vector, so this also checks that an archive
    // without lenses still counts as readable.
    EXPECT_EQ(catalogue.allMakers(), std::vector<std::string>{});
    EXPECT_EQ(catalogue.lensesWithMaker("Acme"), std::vector<LTLensEntry>{});
    EXPECT_FALSE(catalogue.findLensWithLensMaker("Acme", "X").has_value());
}

TEST_F(CatalogueQuery, UnreadableArchiveGivesNothing) {
    std::filesystem::create_directory(directory.path() / "sub");
    const std::optional<std::string> paths[] = {
        (directory.path() / "missing.lcp").string(),
        (directory.path() / "sub").string(),
        std::string(),
        std::nullopt,
        archivePath.string() + std::string("\0", 1) + "x",
    };
    // A good archive at the plain path gives the last entry its point: if that path were cut at
    // its NUL character, this archive would be opened and answer.
    archive({{"Acme", "X"}});
    for (const auto& path : paths) {
        const LTLenticor unreadable(path);
        EXPECT_FALSE(unreadable.allMakers().has_value()) << path.value_or("(absent)");
        EXPECT_FALSE(unreadable.lensesWithMaker("Acme").has_value()) << path.value_or("(absent)");
        EXPECT_FALSE(unreadable.findLensWithLensMaker("Acme", "X").has_value()) << path.value_or("(absent)");
    }
}

} // namespace
