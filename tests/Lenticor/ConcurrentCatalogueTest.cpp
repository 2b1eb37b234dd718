// One catalogue object shared by many querying threads while several writers,
// each with an object of its own, replace the archive at the same time. Run
// under ThreadSanitizer by the tsan preset.

#include <Common/ScratchDirectory.h>

#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using common::ScratchDirectory;

std::vector<LTLens> lenses(const std::vector<std::pair<std::string, std::string>>& names) {
    std::vector<LTLens> list;
    for (const auto& [maker, model] : names) {
        LTLens lens;
        lens.setMaker(maker);
        lens.setModel(model);
        lens.setDistortionCorr(std::vector<LTLensCalibDistortionAttr>(50));
        list.push_back(std::move(lens));
    }
    return list;
}

struct Answers {
    std::optional<std::vector<std::string>> makers;
    std::optional<std::vector<LTLensEntry>> acme;
    std::optional<std::string> found;
};

// Each query opens the archive on its own, so each answer on its own must come
// from one whole archive; the three may come from different ones.
bool wholeAnswers(const Answers& seen, const Answers (&expected)[2]) {
    const auto either = [](const auto& value, const auto& first, const auto& second) {
        return value == first || value == second;
    };
    return either(seen.makers, expected[0].makers, expected[1].makers) &&
           either(seen.acme, expected[0].acme, expected[1].acme) &&
           either(seen.found, expected[0].found, expected[1].found);
}

Answers ask(const LTLenticor& catalogue) {
    Answers answers{catalogue.allMakers(), catalogue.lensesWithMaker("Acme"), std::nullopt};
    if (const auto lens = catalogue.findLensWithLensMaker("Acme", "Wide")) answers.found = lens->model();
    return answers;
}

TEST(ConcurrentCatalogue, SharedObjectQueriesSeeWholeArchivesWhileSeveralWritersReplaceIt) {
    const ScratchDirectory directory;
    const std::string path = (directory.path() / "lenses.lcp").string();
    const std::vector<LTLens> lists[] = {
        lenses({{"Acme", "Wide"}, {"Bolt", "Tele"}, {"Ölfabrik", "Makro"}}),
        lenses({{"Delta", "Fish"}, {"Acme", "Wide II"}, {"Acme", "Zoom"}, {"Echo", "Portrait"}}),
    };
    const LTLenticor shared(path);
    Answers expected[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(shared.archiveLensesWithOutcome(lists[i]).written());
        expected[i] = ask(shared);
    }
    ASSERT_NE(expected[0].makers, expected[1].makers);
    ASSERT_NE(expected[0].acme, expected[1].acme);
    ASSERT_NE(expected[0].found, expected[1].found);

    constexpr int kWriters = 2;
    constexpr int kWritesEach = 30;
    constexpr int kReaders = 4;
    constexpr int kMinimumQueries = 10;
    std::atomic<int> writersLeft{kWriters};
    std::atomic<int> failedWrites{0};
    std::atomic<int> torn{0};

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            const LTLenticor writer(path);
            for (int i = 0; i < kWritesEach; ++i)
                if (!writer.archiveLensesWithOutcome(lists[(i + w) % 2]).written()) failedWrites.fetch_add(1);
            writersLeft.fetch_sub(1);
        });
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&] {
            for (int i = 0; writersLeft.load() > 0 || i < kMinimumQueries; ++i) {
                if (!wholeAnswers(ask(shared), expected)) torn.fetch_add(1);
            }
        });
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(failedWrites.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    // Each writer's temporary file was its own and is gone.
    EXPECT_EQ(directory.fileNames(), std::vector<std::string>{"lenses.lcp"});
}

} // namespace
