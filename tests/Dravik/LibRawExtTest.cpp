// The decoder adjustments, driven directly on the decoder's records.

#include "LibRawExt.h"

#include <Dravik/DVKRawDevelop.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Exposes the decoder's internal output parameters to the tests.
struct Decoder : LibRawExt {
    // LibRaw keeps its internal data protected, so only a derived class can hand it out. The
    // reference lets a test set fields such as zero_is_bad before a call and read raw_color or
    // shrink after it.
    libraw_internal_output_params_t& outputParams() { return libraw_internal_data.internal_output_params; }
};

// The empty parentheses matter: Decoder declares no constructor, so its storage is zeroed before
// the base constructors run. Tests set only the fields they are about and count on the rest, such
// as the unset entries of cblack, being zero.
std::unique_ptr<Decoder> newDecoder() { return std::unique_ptr<Decoder>(new Decoder()); }

// Colour indices 0 1 / 1 2 in the top-left 2x2 cells, two bits per cell.
constexpr unsigned kRggbFilters = 0x94949494;

TEST(LibRawExt, StartsZeroedWithDefaultParameters) {
    auto decoder = newDecoder();
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(decoder->scale_mul[c], 0.0f);
        EXPECT_EQ(decoder->black_levels[c], 0);
    }
    EXPECT_EQ(decoder->imgdata.params.output_color, 1);
    EXPECT_EQ(decoder->imgdata.params.user_flip, -1);
}

// One setup with the result it must give: `expected` is black_levels per channel, `expectedBlack`
// is the common color.black after the call. A case in which the adjustment must not run expects
// zeros in both.
struct BlackLevelCase {
    const char* name;
    unsigned filters;
    int colors;
    bool zeroIsBad;
    bool badPixels;
    unsigned expected[4];
    unsigned expectedBlack;
};

class AdjustBlackLevels : public testing::TestWithParam<BlackLevelCase> {};

// Starts with 256 in each channel's cblack and a common black of 0. Where the adjustment runs,
// black_levels gets the full 256 per channel and color.black rises to 256, the part all channels
// share.
TEST_P(AdjustBlackLevels, SettlesChannelBlacksOnlyForMosaicAndMonochrome) {
    const BlackLevelCase& param = GetParam();
    auto decoder = newDecoder();
    auto& color = decoder->imgdata.color;
    decoder->imgdata.idata.filters = param.filters;
    decoder->imgdata.idata.colors = param.colors;
    decoder->outputParams().zero_is_bad = param.zeroIsBad ? 1 : 0;
    // The parameter is a plain char pointer that the decoder only borrows, so the path has to be a
    // writable array and not a string literal.
    char badPixelsPath[] = "bad.txt";
    if (param.badPixels) decoder->imgdata.params.bad_pixels = badPixelsPath;
    for (int c = 0; c < 4; ++c) color.cblack[c] = 256;
    color.black = 0;

    decoder->adjust_black_levels();

    for (int c = 0; c < 4; ++c) EXPECT_EQ(decoder->black_levels[c], param.expected[c]) << "channel " << c;
    EXPECT_EQ(color.black, param.expectedBlack);
    // The path array is destroyed before the decoder, which was declared earlier, so the borrowed
    // pointer is cleared while it still points at something.
    decoder->imgdata.params.bad_pixels = nullptr;
}

// Without a mosaic (filters 0) the colour count decides: one colour is adjusted, three are left
// alone. The last two cases repeat the Bayer setup with one setting changed, so each shows that
// this setting alone turns the adjustment off.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustBlackLevels,
    testing::Values(BlackLevelCase{"bayer", kRggbFilters, 3, false, false, {256, 256, 256, 256}, 256},
                    BlackLevelCase{"monochrome", 0, 1, false, false, {256, 256, 256, 256}, 256},
                    BlackLevelCase{"linear", 0, 3, false, false, {0, 0, 0, 0}, 0},
                    BlackLevelCase{"zeroIsBad", kRggbFilters, 3, true, false, {0, 0, 0, 0}, 0},
                    BlackLevelCase{"badPixels", kRggbFilters, 3, false, true, {0, 0, 0, 0}, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Each channel ends up with the common black plus its own cblack plus its pattern cell. With a
// common black of 100 and cells 10 20 / 30 40, red gets 110, the first green 120, the second green
// 130 and blue 140.
TEST(AdjustBlackLevels, FoldsTheCommonBlackAndARepeatPatternIntoEachChannel) {
    auto decoder = newDecoder();
    auto& color = decoder->imgdata.color;
    decoder->imgdata.idata.filters = kRggbFilters;
    decoder->imgdata.idata.colors = 3;
    color.black = 100;
    // Layout of cblack: four channel values, then the pattern's rows and columns (2 and 2), then
    // its cells row by row.
    const unsigned pattern[] = {0, 0, 0, 0, 2, 2, 10, 20, 30, 40};
    std::memcpy(color.cblack, pattern, sizeof pattern);

    decoder->adjust_black_levels();

    // Cells R G / G B: the second green goes to channel 3.
    const unsigned expected[4] = {110, 120, 140, 130};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(decoder->black_levels[c], expected[c]) << "channel " << c;
    // The common black becomes the smallest of the four channel levels, here red's 100 + 10.
    EXPECT_EQ(color.black, 110u);
}

// 0x10000 + 5 is 65541; keeping 16 bits drops the 65536 and leaves 5. No clamping to 65535 is
// expected.
TEST(AdjustBlackLevels, KeepsOnlyTheLow16Bits) {
    auto decoder = newDecoder();
    decoder->imgdata.idata.filters = kRggbFilters;
    decoder->imgdata.idata.colors = 3;
    for (int c = 0; c < 4; ++c) decoder->imgdata.color.cblack[c] = 0x10000 + 5;
    decoder->adjust_black_levels();
    for (int c = 0; c < 4; ++c) EXPECT_EQ(decoder->black_levels[c], 5);
}

TEST(AdjustRgbCam, DefaultOutputSpaceCopiesTheCameraMatrixExactly) {
    auto decoder = newDecoder();
    decoder->imgdata.idata.colors = 3;
    // Steps of 0.37 give every entry its own value, so a swapped, transposed or dropped entry
    // breaks the byte comparison below.
    float value = 0.1f;
    for (auto& row : decoder->imgdata.color.rgb_cam)
        for (float& entry : row) entry = (value += 0.37f);
    decoder->adjust_rgb_cam();
    EXPECT_EQ(std::memcmp(decoder->out_cam, decoder->imgdata.color.rgb_cam, sizeof decoder->out_cam), 0);
    EXPECT_EQ(decoder->outputParams().raw_color, 0);
}

// Output colour 2 selects the matrix the test knows as adobe_rgb. Each entry is row i of that
// matrix times column j of the camera matrix. The 9s fill the fourth column, which lies beyond the
// three colours and must not enter any product.
TEST(AdjustRgbCam, OtherOutputSpacesMultiplyWithSinglePrecisionPartialSums) {
    auto decoder = newDecoder();
    decoder->imgdata.idata.colors = 3;
    decoder->imgdata.params.output_color = 2;
    auto& rgbCam = decoder->imgdata.color.rgb_cam;
    const float camera[3][4] = {{1.7f, -0.6f, -0.1f, 9}, {-0.2f, 1.5f, -0.3f, 9}, {0.05f, -0.45f, 1.4f, 9}};
    std::memcpy(rgbCam, camera, sizeof camera);

    decoder->adjust_rgb_cam();

    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The comparison below is exact, so the rounding has to be reproduced as well: each
            // product and addition is done in double, then the running sum is rounded to float
            // after every term. A sum kept in double to the end could differ in the last bit.
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum = static_cast<float>(sum + LibRaw_constants::adobe_rgb[i][k] * static_cast<double>(camera[k][j]));
            EXPECT_EQ(decoder->out_cam[i][j], sum) << i << "," << j;
        }
        EXPECT_EQ(decoder->out_cam[i][3], 9.0f) << "entries beyond the camera's colours keep the copy";
    }
    // Shows that the matrix really changed the values, so that a plain copy could not have met the
    // expectations above.
    EXPECT_NE(decoder->out_cam[0][0], camera[0][0]);
}

TEST(AdjustRgbCam, RawOutputKeepsTheCopyAndSetsRawColour) {
    struct Case {
        int colors, outputColor, rawColorBefore;
    };
    // Each case has one reason to stay raw: a single colour, output colour 0, output colour 9, and
    // raw_color already set. The last one would otherwise be multiplied, as three colours with
    // output 2 are in the test above.
    for (const Case& c : {Case{1, 2, 0}, Case{3, 0, 0}, Case{3, 9, 0}, Case{3, 2, 1}}) {
        auto decoder = newDecoder();
        decoder->imgdata.idata.colors = c.colors;
        decoder->imgdata.params.output_color = c.outputColor;
        decoder->outputParams().raw_color = static_cast<ushort>(c.rawColorBefore);
        // With an all-zero matrix a product and a copy would look the same, so two entries are
        // given values.
        decoder->imgdata.color.rgb_cam[0][0] = 1.25f;
        decoder->imgdata.color.rgb_cam[1][2] = -0.5f;
        decoder->adjust_rgb_cam();
        EXPECT_EQ(std::memcmp(decoder->out_cam, decoder->imgdata.color.rgb_cam, sizeof decoder->out_cam), 0)
            << "colors " << c.colors << " output " << c.outputColor;
        EXPECT_EQ(decoder->outputParams().raw_color, 1);
    }
}

// One white balance setup. The first fields are what the decoder holds before the call, the
// expected ones what it must hold afterwards. An empty camMul means zeros, which only matter when
// asShotApplied is set.
struct ScaleCase {
    const char* name;
    float preMul[4];
    int colors;
    unsigned maximum, black;
    int asShotApplied;
    float camMul[4];
    float expectedPreMul[4];
    // Expected scale factors; 0 means pre_mul * 65535 / (maximum - black).
    float expectedScale[4];
    // This is maximum - black in unsigned arithmetic, so it wraps when black is the larger: 100 -
    // 200 gives 4294967196.
    unsigned expectedMaximum;
};

class UpdateScaleMul : public testing::TestWithParam<ScaleCase> {};

TEST_P(UpdateScaleMul, NormalisesMultipliersAndScalesToSixteenBits) {
    const ScaleCase& p = GetParam();
    auto decoder = newDecoder();
    auto& color = decoder->imgdata.color;
    decoder->imgdata.idata.colors = p.colors;
    std::memcpy(color.pre_mul, p.preMul, sizeof p.preMul);
    std::memcpy(color.cam_mul, p.camMul, sizeof p.camMul);
    color.maximum = p.maximum;
    color.black = p.black;
    color.as_shot_wb_applied = p.asShotApplied;

    decoder->update_scale_mul();

    EXPECT_EQ(color.maximum, p.expectedMaximum);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(color.pre_mul[c], p.expectedPreMul[c]) << "pre_mul " << c;
        // The formula takes the range from the case, because color.maximum has already been
        // reduced by black at this point. It starts from the decoder's own pre_mul, checked just
        // above, so that the scale can be compared exactly.
        const float scale = p.expectedScale[c] != 0
                                ? p.expectedScale[c]
                                : static_cast<float>(static_cast<double>(color.pre_mul[c]) * 65535.0 /
                                                     static_cast<double>(p.maximum - p.black));
        EXPECT_EQ(decoder->scale_mul[c], scale) << "scale_mul " << c;
    }
}

// Normalising divides by the smallest multiplier: {1, 0.5, 2, 0.5} becomes {2, 1, 4, 1}, and with
// a range of 16383 - 1023 = 15360 the first scale is 2 * 65535 / 15360, about 8.53. A missing
// fourth multiplier copies the second for three colours and is 1 for four. A range of zero, or
// multipliers that are all zero, gives scales of 1 instead of a division by zero. An as-shot
// balance already applied is taken out again, unless one of its first three multipliers is too
// small to divide by.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateScaleMul,
    testing::Values(
        ScaleCase{"threeColoursFillTheFourth", {2, 1, 1.5f, 0}, 3, 4095, 0, 0, {}, {2, 1, 1.5f, 1}, {}, 4095},
        ScaleCase{"fourColoursFillTheFourthWithOne", {2, 3, 1.5f, 0}, 4, 4095, 0, 0, {}, {2, 3, 1.5f, 1}, {}, 4095},
        ScaleCase{"normalisedToTheSmallest", {1, 0.5f, 2, 0.5f}, 3, 16383, 1023, 0, {}, {2, 1, 4, 1}, {}, 15360},
        ScaleCase{"allZero", {0, 0, 0, 0}, 3, 4095, 0, 0, {}, {0, 1, 0, 1}, {1, 1, 1, 1}, 4095},
        ScaleCase{"maximumEqualsBlack", {2, 1, 1.5f, 1}, 3, 512, 512, 0, {}, {2, 1, 1.5f, 1}, {1, 1, 1, 1}, 0},
        ScaleCase{"blackAboveMaximumWraps", {2, 1, 1.5f, 1}, 3, 100, 200, 0, {}, {2, 1, 1.5f, 1},
                  {static_cast<float>(2 * 65535.0 / 4294967196.0), static_cast<float>(65535.0 / 4294967196.0),
                   static_cast<float>(1.5 * 65535.0 / 4294967196.0), static_cast<float>(65535.0 / 4294967196.0)},
                  4294967196u},
        ScaleCase{"asShotBalanceAlreadyApplied", {2, 1, 1.5f, 1}, 3, 4095, 0, 1, {2, 1, 1.5f, 7}, {1, 1, 1, 1}, {}, 4095},
        ScaleCase{"asShotIgnoredForTinyMultipliers", {2, 1, 1.5f, 1}, 3, 4095, 0, 1, {2, 0, 1.5f, 7}, {2, 1, 1.5f, 1}, {},
                  4095}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Unlike adjust_black_levels(), this goes by colour index, so both green cells land in channel 1:
// 2 + 20 + 30 = 52. Channel 3 has no cell in the filter pattern and keeps its 4.
TEST(UpdateScaleMul, FoldsASmallBlackPatternIntoTheCellColours) {
    auto decoder = newDecoder();
    auto& color = decoder->imgdata.color;
    decoder->imgdata.idata.filters = kRggbFilters;
    decoder->imgdata.idata.colors = 3;
    const unsigned pattern[] = {1, 2, 3, 4, 2, 2, 10, 20, 30, 40};
    std::memcpy(color.cblack, pattern, sizeof pattern);
    color.maximum = 4095;
    color.pre_mul[0] = 2;

    decoder->update_scale_mul();

    EXPECT_EQ(color.cblack[0], 1u + 10);
    EXPECT_EQ(color.cblack[1], 2u + 20 + 30);
    EXPECT_EQ(color.cblack[2], 3u + 40);
    EXPECT_EQ(color.cblack[3], 4u);
    // The pattern size is cleared once its cells are folded in; a size left at 2 by 2 would have
    // them counted twice.
    EXPECT_EQ(color.cblack[4], 0u);
    EXPECT_EQ(color.cblack[5], 0u);
}

TEST(UpdateScaleMul, LeavesLargerPatternsAndNonBayerFilesAlone) {
    for (unsigned filters : {0u, 9u, kRggbFilters}) {
        auto decoder = newDecoder();
        auto& color = decoder->imgdata.color;
        decoder->imgdata.idata.filters = filters;
        // Only one condition is broken at a time: the files without a Bayer filter carry a
        // foldable 2 by 2 pattern, while the Bayer file carries one with three rows.
        const unsigned rows = filters == kRggbFilters ? 3 : 2;
        const unsigned pattern[] = {1, 2, 3, 4, rows, 2, 10, 20, 30, 40};
        std::memcpy(color.cblack, pattern, sizeof pattern);
        decoder->update_scale_mul();
        EXPECT_EQ(std::memcmp(color.cblack, pattern, sizeof pattern), 0) << "filters " << filters;
    }
}

// Angles are brought into one turn before they are mapped: 450 - 360 = 90 gives 6, and -90 + 360 =
// 270 gives 5. Values that already are flip codes pass through. So do whole turns such as 720 and
// -3600, which stay as they are and do not become 0.
TEST(AdjustSizes, RestoresTheSavedSizeRecordAndNormalisesTheFlip) {
    const struct {
        int flip, expected;
    } cases[] = {{90, 6}, {270, 5}, {-90, 5}, {450, 6}, {180, 3}, {6, 6}, {0, 0}, {5, 5}, {-3600, -3600}, {720, 720}};
    for (const auto& c : cases) {
        auto decoder = newDecoder();
        auto& saved = decoder->imgdata.rawdata.sizes;
        saved.raw_width = 4000;
        saved.width = 3900;
        saved.top_margin = 12;
        saved.flip = c.flip;
        decoder->imgdata.rawdata.ioparams.raw_color = 0;
        decoder->imgdata.rawdata.ioparams.shrink = 1;
        decoder->outputParams().raw_color = 1;
        // A stale width, and above a raw_color that disagrees with the saved one: both must give
        // way to the saved records.
        decoder->imgdata.sizes.width = 17;

        decoder->adjust_sizes();

        EXPECT_EQ(decoder->imgdata.sizes.flip, c.expected) << "flip " << c.flip;
        EXPECT_EQ(decoder->imgdata.sizes.width, 3900);
        EXPECT_EQ(decoder->imgdata.sizes.top_margin, 12);
        EXPECT_EQ(decoder->outputParams().raw_color, 0);
        EXPECT_EQ(decoder->outputParams().shrink, 1);
    }
}

TEST(FixDngCamXYZ, TakesTheFirstColourMatrixOnlyWhenTheCameraMatrixIsMissing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float complete[4][3] = {{0.7f, -0.2f, -0.05f}, {-0.5f, 1.3f, 0.2f}, {-0.1f, 0.2f, 0.6f}, {0, 0, 0}};
    const struct {
        const char* name;
        unsigned dngVersion;
        float camRow[3];
        float dngRow[3];
        bool replaced;
    } cases[] = {
        {"missing matrix", 0x01040000, {0, 0, 0}, {0.7f, -0.2f, -0.05f}, true},
        {"not a DNG", 0, {0, 0, 0}, {0.7f, -0.2f, -0.05f}, false},
        {"camera matrix present", 0x01040000, {0.5f, 0, 0}, {0.7f, -0.2f, -0.05f}, false},
        {"NaN counts as present", 0x01040000, {nan, 0, 0}, {0.7f, -0.2f, -0.05f}, false},
        {"colour matrix with a zero", 0x01040000, {0, 0, 0}, {0.7f, 0, -0.05f}, false},
        {"colour matrix with NaN", 0x01040000, {0, 0, 0}, {0.7f, nan, -0.05f}, false},
    };
    for (const auto& c : cases) {
        auto decoder = newDecoder();
        auto& color = decoder->imgdata.color;
        decoder->imgdata.idata.dng_version = c.dngVersion;
        std::memcpy(color.dng_color[0].colormatrix, complete, sizeof complete);
        std::memcpy(color.dng_color[0].colormatrix[0], c.dngRow, sizeof c.dngRow);
        // Only the first row varies between the cases. The 0.125 in the third row stays in place
        // even where the matrix counts as missing, so the first row alone decides. Afterwards it
        // tells whether the matrix was replaced, since the colour matrix has 0.2 there.
        std::memcpy(color.cam_xyz[0], c.camRow, sizeof c.camRow);
        color.cam_xyz[2][1] = 0.125f;

        decoder->fixDngCamXYZ();

        if (c.replaced) {
            EXPECT_EQ(std::memcmp(color.cam_xyz, color.dng_color[0].colormatrix, sizeof color.cam_xyz), 0) << c.name;
        } else {
            EXPECT_EQ(color.cam_xyz[2][1], 0.125f) << c.name;
        }
    }
}

// No file was opened, so the image pointer is null and the call has to return before it touches
// any pixel.
TEST(ScaleColorsForImage, DoesNothingWithoutAnImage) {
    auto decoder = newDecoder();
    decoder->scale_colors_for_image();
    EXPECT_EQ(decoder->imgdata.image, nullptr);
}

// Checks that out^T (the 3 x n pseudoinverse) times `in` is the identity.
template <typename T>
void expectLeftInverse(const T (*in)[3], const T (*out)[3], int rows, double tolerance) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The result is stored transposed, in the same rows by 3 shape as the input, which is
            // why both factors are indexed by k first.
            double sum = 0;
            for (int k = 0; k < rows; ++k) sum += static_cast<double>(out[k][i]) * static_cast<double>(in[k][j]);
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, tolerance) << i << "," << j;
        }
}

// For this matrix the product of its transpose with itself is the identity, so the pseudoinverse
// is the matrix again. Comparing bytes also rules out a negative zero, which == would accept.
TEST(Pseudoinverse, IdentityWithAZeroRowIsItsOwnResult) {
    double in[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    double out[4][3];
    LibRawExt::pseudoinverse(in, out, 4);
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);

    float fin[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    float fout[4][3];
    colorspaces_pseudoinverse(fin, fout, 4);
    EXPECT_EQ(std::memcmp(fin, fout, sizeof fin), 0);
}

TEST(Pseudoinverse, InvertsCameraMatricesOfThreeAndFourRows) {
    double in[4][3] = {{0.6257, -0.0303, -0.1}, {-0.788, 1.5621, 0.2396}, {-0.1714, 0.1904, 0.7046}, {0.3, 0.4, 0.2}};
    double out[4][3];
    // With three rows the fourth is ignored and the result is a plain inverse; with four it takes
    // part in a least-squares inverse. The tolerances follow the precision of each form.
    for (int rows : {3, 4}) {
        LibRawExt::pseudoinverse(in, out, rows);
        expectLeftInverse<double>(in, out, rows, 1e-12);

        float fin[4][3], fout[4][3];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j) fin[k][j] = static_cast<float>(in[k][j]);
        colorspaces_pseudoinverse(fin, fout, rows);
        expectLeftInverse<float>(fin, fout, rows, 1e-5);
    }
}

// A size of 7 is handled as 4, so the diagonal 2, 4, 8 inverts to 0.5, 0.25, 0.125 without reading
// past the arrays. A size of zero or less must leave the output alone, which the 9s show.
TEST(Pseudoinverse, SizesOutsideOneToFourUseFourRowsOrNothing) {
    double in[4][3] = {{2, 0, 0}, {0, 4, 0}, {0, 0, 8}, {0, 0, 0}};
    double out[4][3];
    LibRawExt::pseudoinverse(in, out, 7);
    EXPECT_DOUBLE_EQ(out[0][0], 0.5);
    EXPECT_DOUBLE_EQ(out[2][2], 0.125);

    double untouched[4][3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    LibRawExt::pseudoinverse(in, untouched, 0);
    EXPECT_EQ(untouched[0][0], 9);
    float fin[1][3] = {{1, 2, 3}};
    float fout[1][3] = {{9, 9, 9}};
    colorspaces_pseudoinverse(fin, fout, 0);
    colorspaces_pseudoinverse(fin, fout, -3);
    EXPECT_EQ(fout[0][0], 9.0f);
}

TEST(Pseudoinverse, DoublePrecisionLeavesNearSingularPivotsUndivided) {
    // A zero column gives a zero pivot: the double form skips the division and
    // stays finite, the single-precision form divides and does not.
    double in[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    double out[4][3];
    LibRawExt::pseudoinverse(in, out, 4);
    for (auto& row : out)
        for (double v : row) EXPECT_TRUE(std::isfinite(v));
    // The columns that have a usable pivot still come out right.
    EXPECT_DOUBLE_EQ(out[0][0], 1);
    EXPECT_DOUBLE_EQ(out[1][1], 1);

    float fin[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    float fout[4][3];
    colorspaces_pseudoinverse(fin, fout, 4);
    EXPECT_FALSE(std::isfinite(fout[0][2]));
}

} // namespace
