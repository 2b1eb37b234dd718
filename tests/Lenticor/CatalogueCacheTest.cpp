// The lookup keeps what it prepared from an archive's index for the next
// lookup that reads the same index bytes. An archive replaced by one whose
// index differs in any way, however alike in size, must be answered from the
// new one, alone and while other threads look up and replace it.

#include "TestArchive.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace tests::lenticor;
using common::ScratchDirectory;

using Names = std::vector<std::pair<std::string, std::string>>;
// Maker, model and the minimum focal length that tells lens records apart.
using Answer = std::optional<std::tuple<std::string, std::string, float>>;

// Lenses whose records differ by their minimum focal lengths, `firstFocal` on.
std::vector<LTLens> lenses(const Names& names, float firstFocal) {
    std::vector<LTLens> list;
    for (const auto& [maker, model] : names)
        list.push_back(makeLens(maker, model, firstFocal + static_cast<float>(list.size())));
    return list;
}

Answer ask(const LTLenticor& catalogue, const std::optional<std::string>& maker,
           const std::optional<std::string>& model) {
    const auto lens = catalogue.findLensWithLensMaker(maker, model);
    if (!lens) return std::nullopt;
    return std::tuple{lens->maker().value_or(""), lens->model().value_or(""), lens->minFocal()};
}

Answer answer(std::string maker, std::string model, float focal) {
    return std::tuple{std::move(maker), std::move(model), focal};
}

TEST(CatalogueCache, ArchiveReplacedByOneWithAnIndexOfTheSameSizeIsAnsweredFromTheNewOne) {
    struct Case {
        const char* name;
        std::vector<LTLens> before, after;
        std::optional<std::string> maker, model;
        Answer answerBefore, answerAfter;
    };
    const Case cases[] = {
        {"models swapped between makers", lenses({{"Acme", "Wide"}, {"Bolt", "Tele"}}, 1),
         lenses({{"Acme", "Tele"}, {"Bolt", "Wide"}}, 1), std::nullopt, "Wide", answer("Acme", "Wide", 1),
         answer("Bolt", "Wide", 2)},
        // Alike once lowercased: only the exact model tells them apart.
        {"models differing in case only", lenses({{"Acme", "Wide"}, {"Acme", "wide"}}, 1),
         lenses({{"Acme", "wide"}, {"Acme", "Wide"}}, 1), "Acme", "wide", answer("Acme", "wide", 2),
         answer("Acme", "wide", 1)},
        {"the same index before other lens records", lenses({{"Acme", "Wide"}, {"Bolt", "Tele"}}, 1),
         lenses({{"Acme", "Wide"}, {"Bolt", "Tele"}}, 7), "Bolt", "Tele", answer("Bolt", "Tele", 2),
         answer("Bolt", "Tele", 8)},
    };
    for (const Case& c : cases) {
        const ScratchDirectory directory;
        const std::filesystem::path path = directory.path() / "lenses.lcp";
        const LTLenticor catalogue(path.string());

        ASSERT_TRUE(catalogue.archiveLensesWithOutcome(c.before).written()) << c.name;
        const auto sizeBefore = std::filesystem::file_size(path);
        EXPECT_EQ(ask(catalogue, c.maker, c.model), c.answerBefore) << c.name;
        ASSERT_TRUE(catalogue.archiveLensesWithOutcome(c.after).written()) << c.name;
        ASSERT_EQ(std::filesystem::file_size(path), sizeBefore) << c.name;
        EXPECT_EQ(ask(catalogue, c.maker, c.model), c.answerAfter) << c.name;
        // Back again, through another object on the same path.
        ASSERT_TRUE(catalogue.archiveLensesWithOutcome(c.before).written()) << c.name;
        EXPECT_EQ(ask(LTLenticor(path.string()), c.maker, c.model), c.answerBefore) << c.name;
    }
}

// Two hand-built lens records of 22 bytes: the focal lengths, apertures and no models.
Bytes twoRecords() {
    Bytes data;
    for (const float focal : {1.0f, 2.0f}) {
        for (const float value : {focal, focal, 2.8f, 22.0f}) putF32(data, value);
        for (int list = 0; list < 3; ++list) putU16(data, 0);
    }
    return data;
}

TEST(CatalogueCache, EntryCountIsPartOfTheIndex) {
    // The count lies before the entries: both files hold the same entry bytes.
    const ScratchDirectory directory;
    const std::filesystem::path path = directory.path() / "lenses.lcp";
    Bytes file = rawArchive({{0, 22, "Acme#;Wide"}, {22, 22, "Bolt#;Tele"}}, twoRecords());
    writeFile(path, file);
    const LTLenticor catalogue(path.string());
    EXPECT_EQ(ask(catalogue, "Bolt", "Tele"), answer("Bolt", "Tele", 2));

    file[6] = 1;  // the count, low byte: the second entry is no longer listed
    writeFile(path, file);
    EXPECT_EQ(ask(catalogue, "Bolt", "Tele"), answer("Acme", "Wide", 1));
}

TEST(CatalogueCache, EntriesBeyondTheStatedIndexAreReadAfresh) {
    // The stated length ends after the first entry, so the second is read from
    // the bytes that follow it, which change while the first entry's do not.
    const ScratchDirectory directory;
    const std::filesystem::path path = directory.path() / "lenses.lcp";
    const LTLenticor catalogue(path.string());
    for (const char* model : {"Prime", "Other", "Prime"}) {
        Bytes file = rawArchive({{0, 22, "Acme#;X"}, {22, 22, std::string("Bolt#;") + model}}, {});
        file[2] = 2 + 10 + 7;  // the index length, low byte: the count and the first entry
        writeFile(path, file);
        const auto found = catalogue.findLensWithLensMaker("Bolt", "Prime");
        ASSERT_TRUE(found.has_value()) << model;
        EXPECT_EQ(found->maker(), "Bolt") << model;
        EXPECT_EQ(found->model(), model);
    }
}

// Writers replace the archive by one of two with indexes of the same size,
// while readers look up through a shared object and objects of their own.
// Every answer comes from one whole archive: its names and its lens record.
TEST(ConcurrentCatalogueCache, LookupsWhileTheArchiveIsReplacedAnswerFromOneWholeArchive) {
    const ScratchDirectory directory;
    const std::string path = (directory.path() / "lenses.lcp").string();
    const std::vector<LTLens> archives[] = {
        lenses({{"Acme", "Wide"}, {"Bolt", "Tele"}, {"Acme", "Zoom"}}, 1),
        lenses({{"Acme", "Tele"}, {"Bolt", "Wide"}, {"Acme", "Zoom"}}, 11),
    };
    const struct {
        std::optional<std::string> maker, model;
    } queries[] = {{std::nullopt, "Wide"}, {"Acme", "Tele"}, {"Acme", "Zoom"}};

    const LTLenticor shared(path);
    std::vector<Answer> expected[2];
    for (int a = 0; a < 2; ++a) {
        ASSERT_TRUE(shared.archiveLensesWithOutcome(archives[a]).written());
        for (const auto& query : queries) expected[a].push_back(ask(shared, query.maker, query.model));
    }
    for (std::size_t q = 0; q < std::size(queries); ++q) ASSERT_NE(expected[0][q], expected[1][q]) << q;

    constexpr int kWriters = 2;
    constexpr int kWritesEach = 30;
    constexpr int kReaders = 3;
    constexpr int kMinimumRounds = 10;
    std::atomic<int> writersLeft{kWriters};
    std::atomic<int> failedWrites{0};
    std::atomic<int> mixed{0};

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            const LTLenticor writer(path);
            for (int i = 0; i < kWritesEach; ++i)
                if (!writer.archiveLensesWithOutcome(archives[(i + w) % 2]).written()) failedWrites.fetch_add(1);
            writersLeft.fetch_sub(1);
        });
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&, r] {
            const LTLenticor own(path);
            for (int round = 0; writersLeft.load() > 0 || round < kMinimumRounds; ++round)
                for (std::size_t q = 0; q < std::size(queries); ++q) {
                    const LTLenticor& catalogue = (round + r) % 2 ? own : shared;
                    const Answer seen = ask(catalogue, queries[q].maker, queries[q].model);
                    if (seen != expected[0][q] && seen != expected[1][q]) mixed.fetch_add(1);
                }
        });
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(failedWrites.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
}

} // namespace
