// Reading the archive back: decoded lens records, files cut short, and index
// entries that are not valid text.

#include "TestArchive.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tests::lenticor;
using common::ScratchDirectory;

// Members are initialised in the order they are declared: the directory must exist before the path
// is built from it, and the path before the catalogue takes it.
class ArchiveRead : public testing::Test {
protected:
    ScratchDirectory directory;
    std::filesystem::path archivePath = directory.path() / "lenses.lcp";
    LTLenticor catalogue{archivePath.string()};
};

// The values differ from field to field, so a field read from the wrong offset shows up as a wrong
// number. The term lists are deliberately not of the stored length: three for distortion, fourteen
// for TCA and none for vignetting.
TEST_F(ArchiveRead, FoundLensCarriesItsDecodedModelsAndStoredNames) {
    LTLens lens = makeLens("Acme", "Zoom 24-70mm", 24, 70, 2.8f, 22);
    LTLensCalibDistortionAttr distortion;
    distortion.setModel(1);
    distortion.setFocal(24);
    distortion.setRealFocal(24.5f);
    distortion.setTerms(std::vector{0.1f, -0.2f, 0.3f});
    LTLensCalibTCAAttr tca;
    tca.setModel(-3);
    tca.setFocal(50);
    tca.setTerms(std::vector<float>(14, 1.5f));
    LTLensCalibVignettingAttr vignetting;
    vignetting.setModel(2);
    vignetting.setFocal(35);
    vignetting.setAperture(5.6f);
    vignetting.setDistance(1000);
    lens.setDistortionCorr(std::vector{distortion, distortion});
    lens.setTcaCorr(std::vector{tca});
    lens.setVignettingCorr(std::vector{vignetting});
    // The lens under test lies between two others, so its record has to be located through its own
    // index entry and not at the start or end of the data.
    catalogue.archiveLenses({makeLens("Bolt", "Other"), lens, makeLens("Bolt", "Third")});

    // The query differs from the stored names in case. The checks below expect the stored spelling
    // back, not that of the query.
    const auto found = catalogue.findLensWithLensMaker("ACME", "zoom 24-70MM");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->maker(), "Acme");
    EXPECT_EQ(found->model(), "Zoom 24-70mm");
    // Compares encoded bytes, where both sides have term lists of the stored length. Comparing the
    // lists themselves would fail, since three distortion terms come back as five.
    EXPECT_EQ(found->representData(), lens.representData());
    ASSERT_EQ(found->distortionCorr()->size(), 2u);
    // A distortion model stores five terms: the three given are followed by two zeros. The second
    // of the two models is read, so the step from one model to the next is checked too.
    EXPECT_EQ((*found->distortionCorr())[1].terms(), (std::vector{0.1f, -0.2f, 0.3f, 0.0f, 0.0f}));
    EXPECT_EQ((*found->distortionCorr())[1].realFocal(), 24.5f);
    // A TCA model stores twelve terms, so the last two of the fourteen given are dropped.
    EXPECT_EQ((*found->tcaCorr())[0].terms(), std::vector<float>(12, 1.5f));
    EXPECT_EQ((*found->tcaCorr())[0].model(), -3);
    EXPECT_EQ((*found->vignettingCorr())[0].aperture(), 5.6f);
    EXPECT_EQ((*found->vignettingCorr())[0].distance(), 1000.0f);
    // Terms that were never set are stored as three zeros and come back as a full list.
    EXPECT_EQ((*found->vignettingCorr())[0].terms(), std::vector<float>(3, 0.0f));
}

// The record stores a count for each kind of model, and a count of 0 cannot tell an empty list
// from one never set. Both read back as an absent optional.
TEST_F(ArchiveRead, EmptyModelListsReadBackAbsent) {
    LTLens lens = makeLens("Acme", "Prime");
    lens.setDistortionCorr(std::vector<LTLensCalibDistortionAttr>{});
    lens.setTcaCorr(std::vector<LTLensCalibTCAAttr>{});
    catalogue.archiveLenses({lens});

    const auto found = catalogue.findLensWithLensMaker("Acme", "Prime");
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(found->distortionCorr().has_value());
    EXPECT_FALSE(found->tcaCorr().has_value());
    EXPECT_FALSE(found->vignettingCorr().has_value());
}

// The index stays whole while the record is cut at chosen bytes, so the lens is still found by
// name and its missing fields decode as zero.
TEST_F(ArchiveRead, RecordCutShortDecodesZerosPastTheEnd) {
    LTLens lens = makeLens("A", "B", 24, 70, 2.8f, 22);
    LTLensCalibDistortionAttr model;
    model.setModel(7);
    model.setFocal(24);
    model.setRealFocal(24.5f);
    model.setTerms(std::vector{1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    lens.setDistortionCorr(std::vector{model});
    catalogue.archiveLenses({lens});
    const Bytes whole = readFile(archivePath);
    // The 6-byte header, then the index: 2 bytes of entry count, 10 fixed bytes for the entry and
    // 4 for its text "A#;B", which makes 16.
    const std::size_t recordStart = 6 + 16;
    // 22 bytes of lens header and one distortion model of 32: model code, focal and real focal at
    // 4 bytes each, and five 4-byte terms. The cuts below rely on these offsets.
    ASSERT_EQ(whole.size(), recordStart + 54);

    struct Distortion {
        std::int32_t model;
        float focal;
        float realFocal;
        std::vector<float> terms;
    };
    // A cut at 46 keeps 22 + 12 + 3 * 4 bytes, so three terms survive. At 30, the model code and
    // focal remain. At 12, the maximum aperture, stored at bytes 12 to 15, is gone, and so is the
    // distortion count at 16.
    const struct {
        std::size_t recordBytes;
        float maxAperture;
        std::optional<Distortion> distortion;
    } cases[] = {
        {54, 22, Distortion{7, 24, 24.5f, {1, 2, 3, 4, 5}}},
        {46, 22, Distortion{7, 24, 24.5f, {1, 2, 3, 0, 0}}},
        {30, 22, Distortion{7, 24, 0, {0, 0, 0, 0, 0}}},
        // Only the low byte of the distortion count is left: it still reads as 1.
        {17, 22, Distortion{0, 0, 0, {0, 0, 0, 0, 0}}},
        {12, 0, std::nullopt},
        {0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        // Cuts from the untouched copy in memory, so no case depends on the one before it.
        writeFile(archivePath, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(recordStart + c.recordBytes)));
        const auto found = catalogue.findLensWithLensMaker("A", "B");
        ASSERT_TRUE(found.has_value()) << c.recordBytes;
        EXPECT_EQ(found->maxAperture(), c.maxAperture) << c.recordBytes;
        // The minimum focal length fills the first four bytes of the record.
        EXPECT_EQ(found->minFocal(), c.recordBytes >= 4 ? 24.0f : 0.0f) << c.recordBytes;
        EXPECT_FALSE(found->tcaCorr().has_value());
        EXPECT_FALSE(found->vignettingCorr().has_value());
        ASSERT_EQ(found->distortionCorr().has_value(), c.distortion.has_value()) << c.recordBytes;
        if (!c.distortion) continue;
        ASSERT_EQ(found->distortionCorr()->size(), 1u);
        const LTLensCalibDistortionAttr& decoded = found->distortionCorr()->front();
        EXPECT_EQ(decoded.model(), c.distortion->model) << c.recordBytes;
        EXPECT_EQ(decoded.focal(), c.distortion->focal) << c.recordBytes;
        EXPECT_EQ(decoded.realFocal(), c.distortion->realFocal) << c.recordBytes;
        EXPECT_EQ(decoded.terms(), c.distortion->terms) << c.recordBytes;
    }
}

// Such files give an empty list, not an absent one: comparing the optional result with an empty
// vector fails if the optional holds nothing.
TEST_F(ArchiveRead, FilesTooShortForAnyEntryReadAsEmptyArchives) {
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"no bytes", {}},
        {"half a version", hexBytes("01")},
        // The index length reads as 16 from its one byte, the entry count as 0.
        {"cut in the index length", hexBytes("01 00 10")},
        {"index length without index", hexBytes("01 00 10 00 00 00")},
        {"empty archive of another version", hexBytes("07 00 00 00 00 00")},
    };
    for (const auto& c : cases) {
        writeFile(archivePath, c.bytes);
        EXPECT_EQ(catalogue.allMakers(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(catalogue.lensesWithMaker("A"), std::vector<LTLensEntry>{}) << c.name;
        EXPECT_FALSE(catalogue.findLensWithLensMaker("A", "B").has_value()) << c.name;
    }
}

// The archive has no lens data at all, because these two queries are answered from the index
// alone.
TEST_F(ArchiveRead, EntriesPastTheEndOfTheIndexHaveEmptyNames) {
    Bytes file = rawArchive({{0, 22, "Acme#;X"}, {22, 22, "Bolt#;Y"}}, {});
    // Byte 6 is the low byte of the entry count, straight after the 6-byte header.
    file[6] = 3; // the count claims one entry more than the file holds
    writeFile(archivePath, file);

    // The missing entry is third in the index, yet its empty name comes first, as the makers are
    // listed in sorted order.
    EXPECT_EQ(catalogue.allMakers(), (std::vector<std::string>{"", "Acme", "Bolt"}));
    EXPECT_EQ(catalogue.lensesWithMaker(""), (std::vector<LTLensEntry>{{0, 0, "", ""}}));
}

TEST_F(ArchiveRead, TextSplitsAtTheFirstTwoSeparatorsAndStopsAtNul) {
    // The third text needs its length of 15 spelled out, or the string would end at the NUL and
    // never carry "junk". The fourth splits into Acme and an empty model, just as the second does.
    writeFile(archivePath, rawArchive({{0, 22, "Acme#;Prime#;extra"},
                                       {22, 22, "Acme"},
                                       {44, 22, std::string("Acme#;Zoom\0junk", 15)},
                                       {66, 22, "Acme#;#;Wide"}},
                                      {}));
    // The pair of Acme and an empty model is listed once, with the offset 22 of its first entry.
    EXPECT_EQ(catalogue.lensesWithMaker("Acme"),
              (std::vector<LTLensEntry>{{0, 22, "Acme", "Prime"}, {22, 22, "Acme", ""}, {44, 22, "Acme", "Zoom"}}));

    // The same split applies to text the catalogue wrote itself: "A#;B#;C" gives the model B, and
    // what follows the second separator is not part of it.
    catalogue.archiveLenses({makeLens("A", "B#;C")});
    EXPECT_EQ(catalogue.lensesWithMaker("A"), (std::vector<LTLensEntry>{{0, 22, "A", "B"}}));
}

// The byte 0xFF occurs nowhere in UTF-8, and 0xC0 0xAF is an overlong form, which UTF-8 forbids.
// One spoils a maker and the other a model, and either is enough to drop the entry.
TEST_F(ArchiveRead, EntriesThatAreNotUtf8AreSkippedEverywhere) {
    // Three records of 22 bytes without models, told apart by their minimum focal lengths 1, 2 and
    // 3.
    Bytes data;
    for (float id : {1.0f, 2.0f, 3.0f}) {
        const Bytes record = makeLens("", "", id).representData().value();
        data.insert(data.end(), record.begin(), record.end());
    }
    writeFile(archivePath, rawArchive({{0, 22, "Bad\xff#;X"}, {22, 22, "Acme#;X"}, {44, 22, "Acme#;\xc0\xaf"}}, data));

    EXPECT_EQ(catalogue.allMakers(), std::vector<std::string>{"Acme"});
    EXPECT_EQ(catalogue.lensesWithMaker("Acme"), (std::vector<LTLensEntry>{{22, 22, "Acme", "X"}}));
    // The closest readable entry wins, and its own record is the one decoded.
    const auto found = catalogue.findLensWithLensMaker("Bad", "X");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->maker(), "Acme");
    // The value 2 belongs to the record at offset 22. Taking the first record because the first
    // entry was skipped would give 1.
    EXPECT_EQ(found->minFocal(), 2.0f);
}

} // namespace
