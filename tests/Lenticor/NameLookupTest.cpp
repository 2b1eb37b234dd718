// The name lookup's answers against the ranking it documents, computed the
// plain way over every entry: the lookup visits makers best first, leaves out
// entries that cannot win, prepares the index in runs and takes prepared
// indexes from a cache, and none of that may change an answer.

#include "ArchiveIndexReader.h"
#include "NameLookup.h"
#include "PreparedIndexCache.h"
#include "UnicodeText.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/LTFuzzyString.h>
#include <Lenticor/LTLenticor.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace lenticor::detail;
using common::ScratchDirectory;
using Name = std::optional<std::string>;

// One side's score by its definition.
double sideScore(const Name& query, const std::string& stored, bool isModel) {
    if (!query) return 0.0;
    if (isModel && stored == *query) return 2.0;
    const std::string queryLower = lowercased(*query);
    const std::string storedLower = lowercased(stored);
    const auto within = [](const std::string& haystack, const std::string& needle) {
        return !needle.empty() && haystack.find(needle) != std::string::npos;
    };
    if (within(storedLower, queryLower) || within(queryLower, storedLower)) return 1.0;
    return LTFuzzyString::scoringString(storedLower, queryLower);
}

// The first entry of the highest sum above zero, every entry scored in full.
std::optional<ArchiveEntry> plainBest(const std::string& path, const Name& maker, const Name& model) {
    ArchiveIndexReader reader(path);
    double bestSum = 0.0;
    std::optional<ArchiveEntry> best;
    while (auto entry = reader.nextEntry()) {
        const double sum = sideScore(maker, entry->maker, false) + sideScore(model, entry->model, true);
        if (sum > bestSum) {
            bestSum = sum;
            best = std::move(entry);
        }
    }
    return best;
}

std::string shown(const std::optional<ArchiveEntry>& entry) {
    if (!entry) return "nothing";
    return "\"" + entry->maker + "\" / \"" + entry->model + "\" at " + std::to_string(entry->lensStart);
}

// Makers interleaved rather than grouped, repeats, names that differ only in
// case, names left empty by lowercasing or normalisation, text beyond ASCII,
// and names that only the fuzzy score of their lowercase forms ranks ("ae"
// finds the short uppercase model's letters in the same case, as the first
// letter and after a space, which the longer one's length outweighs otherwise).
std::vector<std::pair<std::string, std::string>> catalogueNames() {
    const std::vector<std::string> makers = {"Acme", "Bolt", "ACME", "Ölfarbe", "", "123", "Acme Optics", "Zuiko"};
    const std::vector<std::string> models = {"Prime 50mm f/1.8 II", "Prime 50mm f/1.4 Pro", "Zoom 24-70mm",
                                             "zoom 24-70MM", "Wide", "wide", "Tele 85", "Weitwinkel Ø 12",
                                             "", "12", "Macro 100mm f/2.8", "İstanbul 35", "Prime 50mm f/1.8 II",
                                             "abcd efgh ijkl", "ABCD EFGH"};
    std::vector<std::pair<std::string, std::string>> names;
    for (std::size_t i = 0; i < makers.size() * models.size(); ++i)
        names.emplace_back(makers[(i * 5) % makers.size()], models[(i * 3 + i / makers.size()) % models.size()]);
    return names;
}

const std::vector<Name> kQueryMakers = {std::nullopt, "",    "acme", "ACME", "Acme Optics Inc", "bo", "olfarbe",
                                        "ÖLFARBE",    "123", "Zeiss", "ao"};
const std::vector<Name> kQueryModels = {std::nullopt,   "",           "Prime 50mm f/1.8 II", "prime",
                                        "ZOOM 24-70mm", "Wide",       "wide",                "85",
                                        "weitwinkel ø", "macro ii",   "Nothing Like It",     "12",
                                        "İSTANBUL",     "Tele 85 mm", "pr 50",
                                        "ae"};

class NameLookup : public testing::Test {
protected:
    void SetUp() override {
        std::vector<LTLens> lenses;
        for (const auto& [maker, model] : catalogueNames()) {
            LTLens lens;
            lens.setMaker(maker);
            lens.setModel(model);
            lenses.push_back(std::move(lens));
        }
        ASSERT_TRUE(LTLenticor(path).archiveLensesWithOutcome(lenses).written());
    }

    // Every query, answered with `settings`, against the plain ranking.
    void expectPlainAnswers(const NameLookupSettings& settings, const char* what) {
        for (const Name& maker : kQueryMakers)
            for (const Name& model : kQueryModels) {
                ArchiveIndexReader reader(path);
                const auto found = bestEntryFor(reader, maker, model, settings);
                const auto expected = plainBest(path, maker, model);
                EXPECT_EQ(shown(found), shown(expected))
                    << what << ": " << maker.value_or("(absent)") << " / " << model.value_or("(absent)");
            }
    }

    ScratchDirectory directory;
    std::string path = (directory.path() / "lenses.lcp").string();
};

TEST_F(NameLookup, AnswersAsThePlainRankingPreparedInOneGoOrInRuns) {
    expectPlainAnswers({nullptr, std::size_t{1} << 20}, "one run");
    // Runs of one or a few entries: makers recur from run to run, ties span them.
    expectPlainAnswers({nullptr, 1}, "runs of one entry");
    expectPlainAnswers({nullptr, 40}, "runs of a few entries");
}

TEST_F(NameLookup, AnswersAsThePlainRankingFromTheCache) {
    PreparedIndexCache cache;
    ArchiveIndexReader probe(path);
    ASSERT_EQ(cache.find(probe.entryCount(), probe.indexBlock()), nullptr);
    expectPlainAnswers({&cache, std::size_t{1} << 20}, "prepared, then kept");
    EXPECT_NE(cache.find(probe.entryCount(), probe.indexBlock()), nullptr);
    expectPlainAnswers({&cache, std::size_t{1} << 20}, "kept");
}

TEST_F(NameLookup, IndexPreparedInSeveralRunsIsNotKept) {
    PreparedIndexCache cache;
    expectPlainAnswers({&cache, 40}, "runs");
    ArchiveIndexReader probe(path);
    EXPECT_EQ(cache.find(probe.entryCount(), probe.indexBlock()), nullptr);
}

// An index is found by its entry count and every byte of it; the last few
// used stay.
TEST(PreparedIndexCache, FindsAnIndexByItsCountAndEveryByte) {
    const ScratchDirectory directory;
    const auto archiveWith = [&](const std::string& file, const std::vector<std::string>& models) {
        std::vector<LTLens> lenses;
        for (const std::string& model : models) {
            LTLens lens;
            lens.setMaker("Acme");
            lens.setModel(model);
            lenses.push_back(std::move(lens));
        }
        const std::string path = (directory.path() / file).string();
        EXPECT_TRUE(LTLenticor(path).archiveLensesWithOutcome(lenses).written());
        return path;
    };
    PreparedIndexCache cache;
    const auto keepIndexOf = [&](const std::string& path) {
        ArchiveIndexReader reader(path);
        (void)bestEntryFor(reader, "Acme", "Wide", {&cache, std::size_t{1} << 20});
    };
    const auto isKept = [&](const std::string& path) {
        const ArchiveIndexReader reader(path);
        return cache.find(reader.entryCount(), reader.indexBlock()) != nullptr;
    };

    keepIndexOf(archiveWith("a.lcp", {"Wide", "Tele"}));
    EXPECT_TRUE(isKept(archiveWith("same.lcp", {"Wide", "Tele"})));
    EXPECT_FALSE(isKept(archiveWith("last-byte.lcp", {"Wide", "Telf"})));
    EXPECT_FALSE(isKept(archiveWith("swapped.lcp", {"Tele", "Wide"})));
    EXPECT_FALSE(isKept(archiveWith("one-more.lcp", {"Wide", "Tele", ""})));

    std::vector<std::string> paths;
    for (std::size_t i = 0; i <= PreparedIndexCache::kSlots; ++i) {
        paths.push_back(archiveWith("n" + std::to_string(i) + ".lcp", {"Model " + std::to_string(i)}));
        keepIndexOf(paths.back());
    }
    EXPECT_FALSE(isKept(paths.front())) << "the least recently used index goes";
    for (std::size_t i = 1; i < paths.size(); ++i) EXPECT_TRUE(isKept(paths[i])) << i;
}

} // namespace
