// Byte forms of lens records, model records and index entries, and the text
// form of a lens.

#include "TestArchive.h"

#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tests::lenticor;

// The arguments of this builder and the two after it stand in the order of the encoded fields.
// Terms may be nullopt, to build a record whose terms were never given.
LTLensCalibDistortionAttr distortion(std::int32_t model, float focal, float realFocal,
                                     std::optional<std::vector<float>> terms) {
    LTLensCalibDistortionAttr record;
    record.setModel(model);
    record.setFocal(focal);
    record.setRealFocal(realFocal);
    record.setTerms(std::move(terms));
    return record;
}

LTLensCalibTCAAttr tca(std::int32_t model, float focal, std::optional<std::vector<float>> terms) {
    LTLensCalibTCAAttr record;
    record.setModel(model);
    record.setFocal(focal);
    record.setTerms(std::move(terms));
    return record;
}

LTLensCalibVignettingAttr vignetting(std::int32_t model, float focal, float aperture, float distance,
                                     std::optional<std::vector<float>> terms) {
    LTLensCalibVignettingAttr record;
    record.setModel(model);
    record.setFocal(focal);
    record.setAperture(aperture);
    record.setDistance(distance);
    record.setTerms(std::move(terms));
    return record;
}

// Gives 1, 2, 3 and so on: all different, so a term that is lost, moved or cut at the wrong place
// changes the bytes.
std::vector<float> countingTerms(int count) {
    std::vector<float> terms;
    for (int i = 1; i <= count; ++i) terms.push_back(static_cast<float>(i));
    return terms;
}

Bytes floats(std::vector<float> values) {
    Bytes bytes;
    for (float value : values) putF32(bytes, value);
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The size adds up as four floats (16 bytes), three 16-bit model counts (6) and one distortion
// record (32: model number, two focal lengths and five terms of 4 bytes each). Only two terms are
// set, so the last 12 bytes are zero padding.
TEST(LensEncoding, LensWithOneDistortionModelIsTheDocumented54Bytes) {
    LTLens lens = makeLens("Acme", "Zoom 24-70mm");
    lens.setDistortionCorr(std::vector{distortion(1, 24, 24.5f, std::vector{0.1f, 0.2f})});

    const Bytes expected = hexBytes(
        "00 00 c0 41 00 00 8c 42 33 33 33 40 00 00 b0 41 01 00 00 00 00 00 01 00 00 00 00 00 c0 41 "
        "00 00 c4 41 cd cc cc 3d cd cc 4c 3e 00 00 00 00 00 00 00 00 00 00 00 00");
    // Checks the typed literal itself first, so that a slip in it is not taken for an encoding
    // error.
    ASSERT_EQ(expected.size(), 54u);
    EXPECT_EQ(lens.representData(), expected);
    EXPECT_EQ(lens.recordSize(), 54u);
}

// Every kind has a fixed number of terms: 12 for TCA, 5 for distortion, 3 for vignetting. Surplus
// terms are cut from the end, so 14 counting terms leave 1 to 12, and missing ones become zeros.
// Absent and empty terms both give zeros only.
TEST(LensEncoding, ModelRecordsPadOrCutTheirTermsToTheFixedCount) {
    // The model number is a signed 32-bit value, low byte first, so -2 becomes fe ff ff ff.
    const Bytes negativeModel = hexBytes("fe ff ff ff");
    struct Case {
        const char* name;
        // An optional without a value never equals the expected bytes, so a record that gives no
        // data fails its case.
        std::optional<std::vector<std::uint8_t>> actual;
        Bytes expected;
    } cases[] = {
        {"tca, 14 terms cut to 12", tca(-2, 50, countingTerms(14)).representData(),
         concat({negativeModel, floats({50}), floats(countingTerms(12))})},
        {"tca, absent terms", tca(-2, 50, std::nullopt).representData(),
         concat({negativeModel, floats({50}), Bytes(48, 0)})},
        {"distortion, 7 terms cut to 5", distortion(-2, 35, 36, countingTerms(7)).representData(),
         concat({negativeModel, floats({35, 36}), floats(countingTerms(5))})},
        {"distortion, empty terms", distortion(-2, 35, 36, std::vector<float>{}).representData(),
         concat({negativeModel, floats({35, 36}), Bytes(20, 0)})},
        {"vignetting, aperture at offset 8", vignetting(-2, 35, 5.6f, 1000, std::vector{0.5f}).representData(),
         concat({negativeModel, floats({35, 5.6f, 1000, 0.5f, 0, 0})})},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
    // The indexes pick one case of each kind, so a case added or moved in the table must be
    // matched here. The sizes are 56, 32 and 28 bytes.
    EXPECT_EQ(cases[0].expected.size(), LTLensCalibTCAAttr::byteSize);
    EXPECT_EQ(cases[2].expected.size(), LTLensCalibDistortionAttr::byteSize);
    EXPECT_EQ(cases[4].expected.size(), LTLensCalibVignettingAttr::byteSize);
}

TEST(LensEncoding, LensRecordPutsModelsAfterTheCountsInKindOrder) {
    LTLens lens = makeLens("A", "B", 10, 20, 1.4f, 16);
    const auto d = distortion(1, 10, 11, countingTerms(5));
    const auto t1 = tca(2, 12, countingTerms(12));
    const auto t2 = tca(3, 14, std::nullopt);
    const auto v = vignetting(4, 16, 2, 3, countingTerms(3));
    // The lists are set in the reverse of their encoded order, which shows that the kind decides
    // the order, not the sequence of the setter calls.
    lens.setVignettingCorr(std::vector{v});
    lens.setTcaCorr(std::vector{t1, t2});
    lens.setDistortionCorr(std::vector{d});

    // The counts read one distortion, two TCA and one vignetting record. The two TCA records keep
    // their order within the list.
    const Bytes expected = concat({floats({10, 20, 1.4f, 16}), hexBytes("01 00 02 00 01 00"), *d.representData(),
                                   *t1.representData(), *t2.representData(), *v.representData()});
    EXPECT_EQ(lens.representData(), expected);
    EXPECT_EQ(lens.recordSize(), expected.size());
}

// A list never set and a list set to empty give the same bytes, so the encoded record does not
// tell them apart.
TEST(LensEncoding, LensWithoutModelsIs22BytesEndingInZeroCounts) {
    LTLens absentLists = makeLens("A", "B");
    LTLens emptyLists = makeLens("A", "B");
    emptyLists.setDistortionCorr(std::vector<LTLensCalibDistortionAttr>{});
    emptyLists.setTcaCorr(std::vector<LTLensCalibTCAAttr>{});
    emptyLists.setVignettingCorr(std::vector<LTLensCalibVignettingAttr>{});

    const Bytes expected = hexBytes("00 00 c0 41 00 00 8c 42 33 33 33 40 00 00 b0 41 00 00 00 00 00 00");
    EXPECT_EQ(absentLists.representData(), expected);
    EXPECT_EQ(emptyLists.representData(), expected);
}

TEST(LensEncoding, OnlyTheBareBaseClassHasNoByteForm) {
    const LTArchivable bare;
    EXPECT_FALSE(bare.representData().has_value());

    const LTLens lens = makeLens("A", "B");
    // Calls through the base type must reach the lens's own encoding. Were the method not virtual,
    // this would give no data, as the bare object does.
    const LTArchivable& asArchivable = lens;
    EXPECT_EQ(asArchivable.representData(), lens.representData());
}

// The separator "#;" is written even when maker and model are both absent, and an absent part
// reads like an empty one. A maker that itself contains the separator is joined unchanged.
TEST(LensEncoding, ReadableContentJoinsMakerAndModel) {
    struct Case {
        std::optional<std::string> maker;
        std::optional<std::string> model;
        std::string expected;
    } cases[] = {
        {"Acme", "", "Acme#;"},
        {"", "X", "#;X"},
        {"Ö", "Z", "Ö#;Z"},
        {"A#;B", "C", "A#;B#;C"},
        {std::nullopt, "X", "#;X"},
        {"Acme", std::nullopt, "Acme#;"},
        {std::nullopt, std::nullopt, "#;"},
    };
    for (const Case& c : cases) {
        LTLens lens;
        lens.setMaker(c.maker);
        lens.setModel(c.model);
        EXPECT_EQ(lens.readableContent(), c.expected);
    }
}

// An entry is a 4-byte start, a 4-byte size, a 2-byte text length and the text, numbers low byte
// first. "A#;B" makes 10 + 4 = 14 bytes.
TEST(LensEncoding, IndexEntryStoresTheUtf8LengthOfItsText) {
    LTArchiveIndex entry;
    entry.setLensStart(0);
    entry.setLensSize(22);
    entry.setReadableContent("A#;B");
    EXPECT_EQ(entry.representData(), hexBytes("00 00 00 00 16 00 00 00 04 00 41 23 3b 42"));

    // Four different bytes in the start make a wrong byte order visible. "Ö#;Z" has four
    // characters but a stored length of 5, as Ö takes two bytes in UTF-8. The size of 22 remains
    // from above.
    entry.setLensStart(0x01020304);
    entry.setReadableContent("Ö#;Z");
    EXPECT_EQ(entry.representData(), hexBytes("04 03 02 01 16 00 00 00 05 00 c3 96 23 3b 5a"));
}

// Each limit is tried at its last allowed value and one beyond. Past it there is no data at all,
// not a shortened text or a count that has wrapped round.
TEST(LensEncoding, CountsAndLengthsBeyondTheir16BitFieldsGiveNoData) {
    LTArchiveIndex entry;
    entry.setReadableContent(std::string(LTArchiveIndex::maxTextBytes, 'x'));
    ASSERT_TRUE(entry.representData().has_value());
    EXPECT_EQ(entry.representData()->size(), 10 + LTArchiveIndex::maxTextBytes);
    entry.setReadableContent(std::string(LTArchiveIndex::maxTextBytes + 1, 'x'));
    EXPECT_FALSE(entry.representData().has_value());

    LTLens lens = makeLens("A", "B");
    lens.setVignettingCorr(std::vector<LTLensCalibVignettingAttr>(LTLens::maxModelsPerKind));
    const auto atLimit = lens.representData();
    ASSERT_TRUE(atLimit.has_value());
    // The vignetting count is the third, after 16 bytes of floats and two 2-byte counts, hence
    // offsets 20 and 21. Both bytes at 0xff mean 65535, the most the field can hold; one more
    // would wrap to 0.
    EXPECT_EQ((*atLimit)[20], 0xff);
    EXPECT_EQ((*atLimit)[21], 0xff);
    lens.setVignettingCorr(std::vector<LTLensCalibVignettingAttr>(LTLens::maxModelsPerKind + 1));
    EXPECT_FALSE(lens.representData().has_value());
}

} // namespace
