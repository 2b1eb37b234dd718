// The index is walked by its entry count, whatever its stated length says:
// entries the length leaves out are read on from the file, and a length far
// beyond the file neither hides entries nor asks for memory the file lacks.

#include "TestArchive.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace tests::lenticor;
using common::ScratchDirectory;

void setIndexLength(Bytes& file, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) file[2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

TEST(IndexLength, EntryCountDecidesWhichEntriesAreRead) {
    const Bytes archive = rawArchive({{0, 22, "Acme#;X"}, {22, 22, "Bolt#;Y"}, {44, 22, "Core#;Z"}}, {});
    struct Case {
        const char* name;
        std::uint32_t indexLength;
    };
    const Case cases[] = {
        {"length covers the count only", 2},
        {"length ends inside the first entry", 9},
        {"length ends inside the second entry's text", 2 + 17 + 12},
        {"length far beyond the file", 0xfffffff0u},
    };
    for (const Case& c : cases) {
        const ScratchDirectory directory;
        Bytes file = archive;
        setIndexLength(file, c.indexLength);
        writeFile(directory.path() / "lenses.lcp", file);
        const LTLenticor catalogue((directory.path() / "lenses.lcp").string());

        EXPECT_EQ(catalogue.allMakers(), (std::vector<std::string>{"Acme", "Bolt", "Core"})) << c.name;
        EXPECT_EQ(catalogue.lensesWithMaker("Bolt"), (std::vector<LTLensEntry>{{22, 22, "Bolt", "Y"}})) << c.name;
    }
}

TEST(IndexLength, LookupRanksEntriesBeyondTheStatedLength) {
    const ScratchDirectory directory;
    Bytes file = rawArchive({{0, 22, "Acme#;X"}, {22, 22, "Bolt#;Prime"}}, {});
    setIndexLength(file, 2 + 17);
    writeFile(directory.path() / "lenses.lcp", file);
    const auto found = LTLenticor((directory.path() / "lenses.lcp").string()).findLensWithLensMaker("Bolt", "Prime");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->maker(), "Bolt");
    EXPECT_EQ(found->model(), "Prime");
}

} // namespace
