// Queries running while another thread keeps replacing the archive always see
// one whole archive, the old or the new.

#include "TestArchive.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace tests::lenticor;
using common::ScratchDirectory;

// Large enough that a torn or half-written file would show in every query.
std::vector<LTLens> lensList(const std::vector<std::pair<std::string, std::string>>& names, int models) {
    std::vector<LTLens> lenses;
    for (const auto& [maker, model] : names) {
        LTLens lens = makeLens(maker, model, static_cast<float>(lenses.size() + 10));
        LTLensCalibVignettingAttr vignetting;
        vignetting.setTerms(std::vector{0.25f, 0.5f, 0.75f});
        // Copies of one three-term record only add bulk: 400 or 250 of them in each lens.
        lens.setVignettingCorr(std::vector<LTLensCalibVignettingAttr>(static_cast<std::size_t>(models), vignetting));
        lenses.push_back(std::move(lens));
    }
    return lenses;
}

// The answers of every query. Each query opens the archive on its own, so
// each answer on its own must come from one whole archive.
struct Answers {
    std::optional<std::vector<std::string>> makers;
    std::optional<std::vector<LTLensEntry>> acmeLenses;
    std::optional<std::vector<LTLensEntry>> deltaLenses;
    // Model and data bytes of the found lens together, so a name from one archive with the bytes
    // of the other matches neither pair.
    std::optional<std::pair<std::string, std::vector<std::uint8_t>>> found;

};

Answers query(const LTLenticor& catalogue) {
    Answers answers;
    answers.makers = catalogue.allMakers();
    answers.acmeLenses = catalogue.lensesWithMaker("Acme");
    answers.deltaLenses = catalogue.lensesWithMaker("Delta");
    if (const auto lens = catalogue.findLensWithLensMaker("Acme", "Prime 50mm"))
        answers.found = std::pair(lens->model().value_or(""), lens->representData().value_or(Bytes{}));
    return answers;
}

template <typename Answer>
bool fromOneArchive(const Answer& seen, const Answer& first, const Answer& second) {
    return seen == first || seen == second;
}

// Each answer is matched by itself, so makers from the first archive beside a lens from the second
// still pass. Asking for one archive across all four would fail whenever a write falls between two
// queries.
bool wholeAnswers(const Answers& seen, const Answers (&expected)[2]) {
    return fromOneArchive(seen.makers, expected[0].makers, expected[1].makers) &&
           fromOneArchive(seen.acmeLenses, expected[0].acmeLenses, expected[1].acmeLenses) &&
           fromOneArchive(seen.deltaLenses, expected[0].deltaLenses, expected[1].deltaLenses) &&
           fromOneArchive(seen.found, expected[0].found, expected[1].found);
}

TEST(Concurrency, ReadersSeeTheOldOrTheNewArchiveWhole) {
    ScratchDirectory directory;
    const LTLenticor writer((directory.path() / "lenses.lcp").string());
    const std::vector<LTLens> lists[] = {
        lensList({{"Acme", "Prime 50mm"}, {"Acme", "Zoom"}, {"Bolt", "Wide"}}, 400),
        lensList({{"Delta", "Tele"}, {"Acme", "Prime 50mm II"}, {"Echo", "Macro"}, {"Delta", "Fish"}}, 250),
    };

    Answers expected[2];
    // The expected answers are taken before the reader threads start, so nothing replaces the
    // archive meanwhile. The loop leaves the second list on disk, and the readers therefore find
    // an archive from their first query on.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(writer.archiveLensesWithOutcome(lists[i]).written());
        expected[i] = query(writer);
    }
    // A query that both lists answered alike would not show which archive it had read, so all four
    // must differ.
    ASSERT_NE(expected[0].makers, expected[1].makers);
    ASSERT_NE(expected[0].acmeLenses, expected[1].acmeLenses);
    ASSERT_NE(expected[0].deltaLenses, expected[1].deltaLenses);
    ASSERT_NE(expected[0].found, expected[1].found);

    constexpr int kWrites = 60;
    constexpr int kMinimumReads = 20;
    std::atomic<bool> writing{true};
    std::atomic<int> failedWrites{0};
    std::atomic<int> reads{0};
    std::atomic<int> mismatches{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            // A catalogue object of its own, as a separate caller would have.
            const LTLenticor reader(writer.lcpFile());
            // The minimum keeps a reader querying for 20 rounds even if the writes end before its
            // thread gets going.
            for (int i = 0; writing.load() || i < kMinimumReads; ++i) {
                if (!wholeAnswers(query(reader), expected)) mismatches.fetch_add(1);
                reads.fetch_add(1);
            }
        });
    }
    // Even numbers write the first list. The second is on disk at the start, so each successful
    // write changes the content.
    for (int i = 0; i < kWrites; ++i)
        if (!writer.archiveLensesWithOutcome(lists[i % 2]).written()) failedWrites.fetch_add(1);
    // Has to come before the joins: the readers loop until it is false, and join would otherwise
    // wait forever.
    writing.store(false);
    for (std::thread& thread : readers) thread.join();

    EXPECT_EQ(failedWrites.load(), 0);
    EXPECT_EQ(mismatches.load(), 0) << "of " << reads.load() << " reads";
    // The archive must be the only file left, so a temporary file remaining from any of the writes
    // fails the test.
    EXPECT_EQ(directory.fileNames(), std::vector<std::string>{"lenses.lcp"});
}

} // namespace
