// Layout, orientation and the sensor buffer that unpack() hands out, on DNG
// files written for each case.

#include "DevelopFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tests::helpers;
using tests::dravik::developDng;

// activeArea reads top, left, bottom, right with exclusive ends, while defaultCrop reads left,
// top, width, height. The margins are absolute in the sensor frame, so a crop inside an active
// area adds both offsets.
struct LayoutCase {
    const char* name;
    std::uint32_t width, height;
    std::optional<ActiveArea> activeArea;
    std::optional<DefaultCrop> defaultCrop;
    std::uint64_t imageWidth, imageHeight, marginTop, marginLeft;
};

class Layout : public testing::TestWithParam<LayoutCase> {};

// The raw size stays that of the written frame in each case; only the image size and margins
// follow the crop. CropInsideActiveArea gives a top margin of 6 + 2 = 8 and a left margin of 4 + 2
// = 6. A crop 35 wide is still taken and one 34 wide is not, so the width limit of 35.2 acts as
// 35.
TEST_P(Layout, FollowsTheFirstInsetCropOverTheWholeFrame) {
    const LayoutCase& param = GetParam();
    DngDescription d = bayerDng();
    d.width = param.width;
    d.height = param.height;
    d.activeArea = param.activeArea;
    d.defaultCrop = param.defaultCrop;
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    EXPECT_EQ(develop.rawWidth(), param.width);
    EXPECT_EQ(develop.rawHeight(), param.height);
    EXPECT_EQ(develop.imageWidth(), param.imageWidth);
    EXPECT_EQ(develop.imageHeight(), param.imageHeight);
    EXPECT_EQ(develop.marginTop(), param.marginTop);
    EXPECT_EQ(develop.marginLeft(), param.marginLeft);
}

// A default crop counts from the active area and is taken only when it keeps at
// least 0.55 of the visible width and height (64 x 0.55 = 35.2, 48 x 0.55 = 26.4).
INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    testing::Values(LayoutCase{"WholeFrame", 64, 48, {}, {}, 64, 48, 0, 0},
                    LayoutCase{"DefaultCrop", 64, 48, {}, DefaultCrop{2, 4, 56, 40}, 56, 40, 4, 2},
                    LayoutCase{"CropAtTheSmallestSize", 64, 48, {}, DefaultCrop{0, 0, 35, 26}, 35, 26, 0, 0},
                    LayoutCase{"CropTooNarrow", 64, 48, {}, DefaultCrop{0, 0, 34, 40}, 64, 48, 0, 0},
                    LayoutCase{"CropInsideActiveArea", 64, 48, ActiveArea{6, 4, 48, 64}, DefaultCrop{2, 2, 50, 36}, 50,
                               36, 8, 6},
                    // Rows 10 to 45 are active, but the frame ends after row 39.
                    LayoutCase{"ActiveAreaPastTheLastRow", 32, 40, ActiveArea{10, 0, 46, 32}, {}, 32, 30, 10, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The crop does not move the start of the buffer, so a reader of the visible image has to skip to
// it: with a top margin of 4 and a left margin of 2 its first sample is at 4 * 64 + 2 = 258.
TEST(DevelopBuffer, MosaicIsTheWholeSensorFrameMarginsIncluded) {
    DngDescription d = bayerDng();
    d.samples = rampSamples(std::size_t{64} * 48);
    d.defaultCrop = DefaultCrop{2, 4, 56, 40};
    DVKRawDevelop develop;
    const std::uint16_t* samples = developDng(develop, d);
    ASSERT_NE(samples, nullptr);
    // The buffer is a bare pointer, so its length is checked first; std::equal would otherwise
    // read past the end of a smaller frame.
    ASSERT_EQ(develop.rawWidth() * develop.rawHeight(), d.samples.size());
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), samples));
}

// The file holds three samples per pixel and the buffer has a stride of four. Pixel 1 therefore
// goes from file samples 3 to 5 to buffer samples 4 to 6. The fourth sample of a pixel is not
// checked.
TEST(DevelopBuffer, LinearImageHoldsFourSamplesPerPixel) {
    DngDescription d = linearRgbDng();
    d.samples = rampSamples(std::size_t{64} * 48 * 3);
    DVKRawDevelop develop;
    const std::uint16_t* samples = developDng(develop, d);
    ASSERT_NE(samples, nullptr);
    for (std::size_t pixel = 0; pixel < std::size_t{64} * 48; ++pixel)
        for (std::size_t c = 0; c < 3; ++c)
            ASSERT_EQ(samples[pixel * 4 + c], d.samples[pixel * 3 + c]) << "pixel " << pixel << " sample " << c;
}

// The filter value is matched by a predicate because a Bayer file needs only some value of 1000 or
// more, while the other kinds have an exact one.
struct RawKindCase {
    const char* name;
    DngDescription (*description)();
    std::int32_t rawDataType;
    bool (*filtersMatch)(std::uint64_t);
};

class RawKind : public testing::TestWithParam<RawKindCase> {};

TEST_P(RawKind, SetsRawDataTypeAndFilters) {
    DVKRawDevelop develop;
    // No case expects -1, so a type that unpacking left alone cannot pass for a correct one.
    develop.updateRawDataType(-1);
    ASSERT_NE(developDng(develop, GetParam().description()), nullptr);
    EXPECT_EQ(develop.rawDataType(), GetParam().rawDataType);
    EXPECT_TRUE(GetParam().filtersMatch(develop.filters())) << develop.filters();
}

INSTANTIATE_TEST_SUITE_P(
    Files, RawKind,
    testing::Values(RawKindCase{"Bayer", bayerDng, 0, [](std::uint64_t f) { return f >= 1000; }},
                    RawKindCase{"Monochrome", monochromeDng, 0, [](std::uint64_t f) { return f == 0; }},
                    RawKindCase{"XTrans", xtransDng, 1, [](std::uint64_t f) { return f == 9; }},
                    RawKindCase{"LinearRgb", linearRgbDng, 2, [](std::uint64_t f) { return f == 0; }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The pattern has 36 entries, 6 x 6, for both files, so its size does not tell them apart; a Bayer
// file leaves them all zero.
TEST(XTransPattern, IsTheFilesPatternAndStaysZeroForOtherFiles) {
    DVKRawDevelop xtrans;
    ASSERT_NE(developDng(xtrans, xtransDng()), nullptr);
    EXPECT_EQ(xtrans.xtransData(), kXTransColours);

    DVKRawDevelop bayer;
    ASSERT_NE(developDng(bayer, bayerDng()), nullptr);
    EXPECT_EQ(bayer.xtransData(), std::vector<std::uint8_t>(36, 0));
}

// The table is 16 x 16 entries and does not depend on the file: an X-Trans file, whose own pattern
// is reported by xtransData(), leaves it as it was.
TEST(FixedColourPattern, IsTheDecodersTableBeforeAndAfterUnpacking) {
    const std::vector<std::uint8_t> firstRow = {2, 1, 1, 3, 2, 3, 2, 0, 3, 2, 3, 0, 1, 2, 1, 0};
    const std::vector<std::uint8_t> lastRow = {0, 3, 1, 0, 0, 2, 0, 3, 2, 1, 3, 1, 1, 3, 1, 3};
    DVKRawDevelop develop;
    const std::vector<std::uint8_t> fresh = develop.cfaData();
    ASSERT_EQ(fresh.size(), 256u);
    EXPECT_EQ(std::vector<std::uint8_t>(fresh.begin(), fresh.begin() + 16), firstRow);
    EXPECT_EQ(std::vector<std::uint8_t>(fresh.end() - 16, fresh.end()), lastRow);

    ASSERT_NE(developDng(develop, xtransDng()), nullptr);
    EXPECT_EQ(develop.cfaData(), fresh);
}

// flipped is 1 for the mirrored codes 1 and 2 as well as for the quarter turns, and 0 for the
// upright image and the half turn, so it does not mean that width and height are swapped.
struct OrientationCase {
    std::optional<std::uint16_t> tiffOrientation;
    std::int32_t orientation;
    std::int32_t flipped;
};

class Orientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(Orientation, RenumbersOnlyTheCounterClockwiseQuarterTurn) {
    DngDescription d = bayerDng();
    d.orientation = GetParam().tiffOrientation;
    DVKRawDevelop develop;
    ASSERT_NE(developDng(develop, d), nullptr);
    EXPECT_EQ(develop.orientation(), GetParam().orientation);
    EXPECT_EQ(develop.flipped(), GetParam().flipped);
}

// TIFF orientation -> decoder flip code (see the writer's test) -> develop object:
// 1 -> 0 upright; 2 -> 1, 4 -> 2, 5 -> 4 and 7 -> 7 mirrored; 3 -> 3 half turn;
// 6 -> 6 clockwise; 8 -> 5 counter-clockwise, which the object reports as 8.
INSTANTIATE_TEST_SUITE_P(TiffOrientations, Orientation,
                         testing::Values(OrientationCase{std::nullopt, 0, 0}, OrientationCase{1, 0, 0},
                                         OrientationCase{2, 1, 1}, OrientationCase{3, 3, 0}, OrientationCase{4, 2, 1},
                                         OrientationCase{5, 4, 1}, OrientationCase{6, 6, 1}, OrientationCase{7, 7, 1},
                                         OrientationCase{8, 8, 1}));

} // namespace
