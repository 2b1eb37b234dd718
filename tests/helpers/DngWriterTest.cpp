// The fixture writer, checked by reading what it writes with the decoder itself.

#include "DngFixtures.h"
#include "DngWriter.h"
#include "FileBytes.h"

#include <Common/ScratchDirectory.h>
#include <libraw/libraw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tests::helpers;

// Writes `description`, opens the bytes and unpacks them with a plain decoder.
class DecodedDng {
public:
    // The decoder is a heap object and reads straight from bytes_, so the vector is filled before
    // open_buffer() and must stay unchanged while the decoder lives. unpack() runs only after a
    // successful open; otherwise unpackResult keeps its -1, and ok() is false for a failure in
    // either step.
    explicit DecodedDng(const DngDescription& description)
        : bytes_(writeDng(description)), decoder_(std::make_unique<LibRaw>(0)) {
        openResult = decoder_->open_buffer(bytes_.data(), bytes_.size());
        if (openResult == LIBRAW_SUCCESS) unpackResult = decoder_->unpack();
    }

    bool ok() const { return openResult == LIBRAW_SUCCESS && unpackResult == LIBRAW_SUCCESS; }
    LibRaw& decoder() { return *decoder_; }
    libraw_data_t& data() { return decoder_->imgdata; }

    int openResult = -1;
    int unpackResult = -1;

private:
    // Declared before decoder_ so that it is built first and destroyed last: the decoder still
    // points into this buffer when unpack() or a later unpack_thumb() reads from it.
    std::vector<std::uint8_t> bytes_;
    std::unique_ptr<LibRaw> decoder_;
};

// Colour of a mosaic cell as the decoder's packed filters word gives it.
int cellColour(unsigned filters, int row, int col) {
    // The word holds two bits for each cell of an 8 x 2 tile, so row and column wrap at 8 and 2.
    // Row 1, column 0 gives cell 2 and a shift of 4; a low byte of 0xB4 then yields 0xB & 3 = 3,
    // the second green. Shifts bind tighter than &, which is why the expression works with few
    // parentheses.
    return static_cast<int>(filters >> (((row << 1 & 14) | (col & 1)) << 1) & 3);
}

// One Bayer layout. The name becomes the suffix of the generated test's name, so it has to be
// unique and made of letters, digits or underscores.
struct BayerCase {
    const char* name;
    CfaPattern pattern;
};

class BayerPattern : public testing::TestWithParam<BayerCase> {};

TEST_P(BayerPattern, IsReadAsWritten) {
    DngDescription d = bayerDng();
    d.cfa = GetParam().pattern;
    DecodedDng dng(d);
    // A fatal assertion, because the fields read below mean nothing after a failed open or unpack.
    ASSERT_TRUE(dng.ok());
    EXPECT_EQ(dng.data().idata.colors, 3);
    // A three-colour mosaic numbers its second green 3.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            const int colour = cellColour(dng.data().idata.filters, row, col);
            EXPECT_EQ(colour == 3 ? 1 : colour, d.cfa->colours[static_cast<std::size_t>(row * 2 + col)])
                << "cell " << row << "," << col;
        }
}

INSTANTIATE_TEST_SUITE_P(Patterns, BayerPattern,
                         testing::Values(BayerCase{"RGGB", {2, 2, {0, 1, 1, 2}}},
                                         BayerCase{"BGGR", {2, 2, {2, 1, 1, 0}}},
                                         BayerCase{"GRBG", {2, 2, {1, 0, 2, 1}}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The decoder marks a 6 x 6 mosaic with the filters value 9 instead of a packed word, since two
// columns cannot describe it. The colours are then read from its xtrans table, compared here with
// the flat fixture table: row 2, column 3 is entry 15.
TEST(DngWriter, SixBySixPatternIsReadAsXTrans) {
    DecodedDng dng(xtransDng());
    ASSERT_TRUE(dng.ok());
    EXPECT_EQ(dng.data().idata.filters, 9u);
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(dng.data().idata.xtrans[row][col], kXTransColours[static_cast<std::size_t>(row * 6 + col)])
                << "cell " << row << "," << col;
}

TEST(DngWriter, MosaicSamplesLandInTheSingleChannelBuffer) {
    DngDescription d = bayerDng();
    // The count has to equal the fixture's width x height, 64 x 48 = 3072, or writeDng() refuses
    // the description.
    d.samples = rampSamples(std::size_t{64} * 48);
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    const libraw_rawdata_t& raw = dng.data().rawdata;
    // Stops here on a null buffer, which the comparison below would otherwise dereference. That
    // comparison is flat, so it also expects rows of 64 values back to back, without padding.
    ASSERT_NE(raw.raw_image, nullptr);
    EXPECT_EQ(dng.data().sizes.raw_width, 64);
    EXPECT_EQ(dng.data().sizes.raw_height, 48);
    EXPECT_EQ(dng.data().color.raw_bps, 16);
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), raw.raw_image));
}

// A filters word of 0 means there is no mosaic. One sample per pixel still goes to raw_image, the
// buffer that mosaic data uses, so the colour count and filters are what tell the two apart.
TEST(DngWriter, MonochromeLinearRawIsOneColourWithoutFilters) {
    DngDescription d = monochromeDng();
    d.samples = rampSamples(std::size_t{64} * 48);
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    EXPECT_EQ(dng.data().idata.filters, 0u);
    EXPECT_EQ(dng.data().idata.colors, 1);
    ASSERT_NE(dng.data().rawdata.raw_image, nullptr);
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), dng.data().rawdata.raw_image));
}

// Three samples per pixel leave raw_image null and fill color4_image, whose pixels have four
// slots. The description packs them by three: pixel 2, sample 1 is samples[7] but pixels[2][1].
// The fourth slot is not compared, and the assertion inside the loop ends the test at the first
// mismatch instead of reporting thousands.
TEST(DngWriter, ThreeSampleLinearRawLandsInTheFourChannelBuffer) {
    DngDescription d = linearRgbDng();
    d.samples = rampSamples(std::size_t{64} * 48 * 3);
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    EXPECT_EQ(dng.data().idata.filters, 0u);
    EXPECT_EQ(dng.data().idata.colors, 3);
    EXPECT_EQ(dng.data().rawdata.raw_image, nullptr);
    const auto* pixels = dng.data().rawdata.color4_image;
    ASSERT_NE(pixels, nullptr);
    for (std::size_t pixel = 0; pixel < std::size_t{64} * 48; ++pixel)
        for (std::size_t c = 0; c < 3; ++c)
            ASSERT_EQ(pixels[pixel][c], d.samples[pixel * 3 + c]) << "pixel " << pixel << " sample " << c;
}

// In cblack, entries 4 and 5 hold the rows and columns of the repeat, and the levels follow from
// entry 6, row by row. The level of row 1, column 0 is thus at 6 + 1 * 2 + 0 = 8, which is 262
// here.
TEST(DngWriter, BlackLevelWithRepeatDimFillsThePatternCells) {
    DngDescription d = bayerDng();
    d.blackLevel = BlackLevel{std::pair<std::uint16_t, std::uint16_t>{2, 2}, {256, 260, 262, 258}};
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    const libraw_colordata_t& color = dng.data().color;
    EXPECT_EQ(color.cblack[4], 2u);
    EXPECT_EQ(color.cblack[5], 2u);
    EXPECT_EQ(color.cblack[6], 256u);
    EXPECT_EQ(color.cblack[7], 260u);
    EXPECT_EQ(color.cblack[8], 262u);
    EXPECT_EQ(color.cblack[9], 258u);
    EXPECT_EQ(color.maximum, 16383u);
}

TEST(DngWriter, SingleBlackLevelIsTheCommonBlack) {
    DngDescription d = bayerDng();
    // The empty first member leaves out the repeat dimensions, so the one level applies to the
    // whole frame.
    d.blackLevel = BlackLevel{{}, {512}};
    d.whiteLevel = 4095;
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    EXPECT_EQ(dng.data().color.black, 512u);
    // The product is 0 as soon as either dimension is, which means that no repeating pattern was
    // recorded.
    EXPECT_EQ(dng.data().color.cblack[4] * dng.data().color.cblack[5], 0u);
    EXPECT_EQ(dng.data().color.maximum, 4095u);
}

// Decodes one description three times, changing it in between. Each DecodedDng writes its own
// bytes and has its own decoder, so later changes to d do not reach the earlier ones. The negative
// exposure shows that the sign survives the rational: -1/2 must read as -0.5.
TEST(DngWriter, WhiteBalanceAndBaselineExposureTags) {
    DngDescription d = bayerDng();
    d.asShotNeutral = std::vector<Rational>{{1, 2}, {9, 10}, {4, 5}};
    d.baselineExposure = SignedRational{-1, 2};
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    const libraw_dng_levels_t& levels = dng.data().color.dng_levels;
    EXPECT_FLOAT_EQ(levels.asshotneutral[0], 0.5f);
    EXPECT_FLOAT_EQ(levels.asshotneutral[1], 0.9f);
    EXPECT_FLOAT_EQ(levels.asshotneutral[2], 0.8f);
    EXPECT_FLOAT_EQ(levels.baseline_exposure, -0.5f);

    // Without the tag the decoder's neutral stays at zero, which the check on its first value uses
    // as the sign of absence.
    d.asShotNeutral.reset();
    d.baselineExposure = SignedRational{35, 100};
    DecodedDng positive(d);
    ASSERT_TRUE(positive.ok());
    EXPECT_FLOAT_EQ(positive.data().color.dng_levels.baseline_exposure, 0.35f);
    EXPECT_EQ(positive.data().color.dng_levels.asshotneutral[0], 0.0f);

    d.baselineExposure.reset();
    DecodedDng absent(d);
    ASSERT_TRUE(absent.ok());
    EXPECT_EQ(absent.data().color.dng_levels.baseline_exposure, -999.0f); // the decoder's "not given"
}

TEST(DngWriter, ColorMatrixOfAnUnknownCameraStaysOutOfCamXyz) {
    DngDescription d = bayerDng();
    const std::vector<SignedRational> matrix = {{7034, 10000},  {-1804, 10000}, {-1014, 10000},
                                                {-4420, 10000}, {12564, 10000}, {2058, 10000},
                                                {-851, 10000},  {1994, 10000},  {5758, 10000}};
    d.colorMatrix1 = matrix;
    d.calibrationIlluminant1 = 21; // D65
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    const libraw_colordata_t& color = dng.data().color;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // The matrix is flat and row by row: row 1, column 2 is entry 5, 2058/10000 = 0.2058.
            // Both parts are converted before the division, as integer division would give 0 for
            // most entries.
            const SignedRational& entry = matrix[static_cast<std::size_t>(row * 3 + col)];
            EXPECT_FLOAT_EQ(color.dng_color[0].colormatrix[row][col],
                            static_cast<float>(entry.numerator) / static_cast<float>(entry.denominator));
        }
    EXPECT_EQ(color.dng_color[0].illuminant, 21);
    // The develop object's matrix fix relies on this: no built-in matrix for the camera.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_EQ(color.cam_xyz[row][col], 0.0f);
}

struct OrientationCase {
    std::uint16_t tiffOrientation;
    int decoderFlip;
};

class Orientation : public testing::TestWithParam<OrientationCase> {};

// The flip value combines bits: orientation 6 expects 6, transpose (4) plus top-bottom (2), and
// orientation 8 expects 5, transpose (4) plus left-right (1). Orientation 5 is the transpose
// alone, 4.
TEST_P(Orientation, MapsToTheDecoderFlipCode) {
    DngDescription d = bayerDng();
    d.orientation = GetParam().tiffOrientation;
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    EXPECT_EQ(dng.data().sizes.flip, GetParam().decoderFlip);
}

// The decoder's flip codes: bit 0 mirrors left-right, bit 1 top-bottom, bit 2 transposes.
INSTANTIATE_TEST_SUITE_P(TiffOrientations, Orientation,
                         testing::Values(OrientationCase{1, 0}, OrientationCase{2, 1}, OrientationCase{3, 3},
                                         OrientationCase{4, 2}, OrientationCase{5, 4}, OrientationCase{6, 6},
                                         OrientationCase{7, 7}, OrientationCase{8, 5}));

// Degrees, minutes and seconds stay separate values, and the hemisphere is carried by the letter,
// so a western longitude is still positive. The 9/2 seconds are the one value with a denominator
// other than 1 and must read as 4.5.
TEST(DngWriter, GpsDirectory) {
    DngDescription d = bayerDng();
    d.gps = GpsPosition{{'N', {37, 1}, {46, 1}, {30, 1}}, {'W', {122, 1}, {25, 1}, {9, 2}}};
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    const libraw_gps_info_t& gps = dng.data().other.parsed_gps;
    EXPECT_EQ(gps.gpsparsed, 1);
    EXPECT_EQ(gps.latref, 'N');
    EXPECT_EQ(gps.longref, 'W');
    EXPECT_FLOAT_EQ(gps.latitude[0], 37);
    EXPECT_FLOAT_EQ(gps.latitude[1], 46);
    EXPECT_FLOAT_EQ(gps.latitude[2], 30);
    EXPECT_FLOAT_EQ(gps.longitude[0], 122);
    EXPECT_FLOAT_EQ(gps.longitude[1], 25);
    EXPECT_FLOAT_EQ(gps.longitude[2], 4.5f);
}

// The EXIF lens names arrive in lens.LensMake and lens.Lens. The decoder keeps a separate name for
// lenses found in maker notes; the description has no field for those, so it must stay empty.
TEST(DngWriter, CameraAndLensNames) {
    DngDescription d = bayerDng();
    d.exif.lensMake = "Lumen";
    d.exif.lensModel = "Lumen 35mm F2.8";
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    EXPECT_STREQ(dng.data().idata.make, "Tessera");
    EXPECT_STREQ(dng.data().idata.model, "Fixture One");
    EXPECT_STREQ(dng.data().lens.LensMake, "Lumen");
    EXPECT_STREQ(dng.data().lens.Lens, "Lumen 35mm F2.8");
    EXPECT_STREQ(dng.data().lens.makernotes.Lens, "");
}

// With Make and Model absent, the decoder splits UniqueCameraModel at its space: "Tessera Fixture"
// gives the make "Tessera" and the model "Fixture". The unsplit name remains available in the
// colour data.
TEST(DngWriter, UniqueCameraModelAloneNamesTheCamera) {
    DngDescription d = bayerDng();
    d.make.reset();
    d.model.reset();
    d.uniqueCameraModel = "Tessera Fixture";
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    EXPECT_STREQ(dng.data().color.UniqueCameraModel, "Tessera Fixture");
    EXPECT_STREQ(dng.data().idata.make, "Tessera");
    EXPECT_STREQ(dng.data().idata.model, "Fixture");
}

// The rationals must come back as quotients: 1/250 s as 0.004 and 28/10 as 2.8.
TEST(DngWriter, ExposureTags) {
    DngDescription d = bayerDng();
    d.exif.iso = 400;
    d.exif.exposureTime = Rational{1, 250};
    d.exif.fNumber = Rational{28, 10};
    d.exif.focalLength = Rational{50, 1};
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    const libraw_imgother_t& other = dng.data().other;
    EXPECT_FLOAT_EQ(other.iso_speed, 400);
    EXPECT_FLOAT_EQ(other.shutter, 0.004f);
    EXPECT_FLOAT_EQ(other.aperture, 2.8f);
    EXPECT_FLOAT_EQ(other.focal_len, 50);
}

// One combination of the two optional tags and the crop expected from it. Mind the member order in
// the initialisers: ActiveArea starts with top, DefaultCrop and the expected values start with
// left.
struct CropCase {
    const char* name;
    std::optional<ActiveArea> activeArea;
    std::optional<DefaultCrop> defaultCrop;
    unsigned left, top, width, height; // expected first inset crop
};

class DefaultCropTags : public testing::TestWithParam<CropCase> {};

// For "insideActiveArea" the area starts at top 6, left 4 and the crop at left 2, top 2, so the
// expected origin is left 4 + 2 = 6, top 6 + 2 = 8. The size, 50 x 36, is not affected by the
// offset.
TEST_P(DefaultCropTags, BecomeTheFirstInsetCrop) {
    const CropCase& param = GetParam();
    DngDescription d = bayerDng();
    d.activeArea = param.activeArea;
    d.defaultCrop = param.defaultCrop;
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    const libraw_raw_inset_crop_t& crop = dng.data().sizes.raw_inset_crops[0];
    EXPECT_EQ(crop.cleft, param.left);
    EXPECT_EQ(crop.ctop, param.top);
    EXPECT_EQ(crop.cwidth, param.width);
    EXPECT_EQ(crop.cheight, param.height);
}

// The crop origin counts from the active area; 0xFFFF marks an absent crop.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultCropTags,
                         testing::Values(CropCase{"none", {}, {}, 0xFFFF, 0xFFFF, 0, 0},
                                         CropCase{"plain", {}, DefaultCrop{2, 4, 56, 40}, 2, 4, 56, 40},
                                         CropCase{"insideActiveArea", ActiveArea{6, 4, 48, 64},
                                                  DefaultCrop{2, 2, 50, 36}, 6, 8, 50, 36}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The area's bottom and right are exclusive edges, so the visible size is a plain difference: 64 -
// 4 = 60 columns and 48 - 6 = 42 rows.
TEST(DngWriter, ActiveAreaSetsTheMargins) {
    DngDescription d = bayerDng();
    d.activeArea = ActiveArea{6, 4, 48, 64};
    DecodedDng dng(d);
    ASSERT_TRUE(dng.ok());
    EXPECT_EQ(dng.data().sizes.top_margin, 6);
    EXPECT_EQ(dng.data().sizes.left_margin, 4);
    EXPECT_EQ(dng.data().sizes.width, 60);
    EXPECT_EQ(dng.data().sizes.height, 42);
}

TEST(DngWriter, JpegPreviewIsTheDecodersThumbnail) {
    for (const bool exifBlock : {false, true}) {
        SCOPED_TRACE(exifBlock ? "with EXIF block" : "without EXIF block");
        DngDescription d = bayerDng();
        d.preview = JpegPreview{40, 30, exifBlock};
        DecodedDng dng(d);
        ASSERT_TRUE(dng.ok());
        ASSERT_EQ(dng.decoder().unpack_thumb(), LIBRAW_SUCCESS);
        const libraw_thumbnail_t& thumbnail = dng.data().thumbnail;
        EXPECT_EQ(thumbnail.tformat, LIBRAW_THUMBNAIL_JPEG);
        EXPECT_EQ(thumbnail.twidth, 40);
        EXPECT_EQ(thumbnail.theight, 30);

        // previewJpeg() is called again here, so it has to produce identical bytes for an
        // identical preview. The length is asserted first to keep memcmp() within both buffers.
        const std::vector<std::uint8_t> expected = previewJpeg(*d.preview);
        ASSERT_EQ(thumbnail.tlength, expected.size());
        EXPECT_EQ(std::memcmp(thumbnail.thumb, expected.data(), expected.size()), 0);
        // The identifier starts at byte 6, after the two-byte start marker, the two-byte APP
        // marker and the two-byte segment length.
        EXPECT_EQ(std::string(thumbnail.thumb + 6, 4), exifBlock ? "Exif" : "JFIF");
    }
}

TEST(DngWriter, NoPreviewMeansNoThumbnail) {
    DecodedDng dng(bayerDng());
    ASSERT_TRUE(dng.ok());
    EXPECT_EQ(dng.decoder().unpack_thumb(), LIBRAW_NO_THUMBNAIL);
}

// Compares the file with a second writeDng() call, so the writer's output must depend on the
// description alone. Opening by path then takes the decoder's file route, which the buffer-based
// tests do not use.
TEST(DngWriter, FileHoldsTheSameBytes) {
    DngDescription d = bayerDng();
    d.preview = JpegPreview{};
    const common::ScratchDirectory directory;
    const std::filesystem::path path = directory.path() / "fixture.dng";
    writeDngFile(d, path);
    EXPECT_EQ(readFileBytes(path), writeDng(d));
    // Declared after the directory, so the decoder is destroyed, and its file closed, before the
    // directory object goes.
    auto decoder = std::make_unique<LibRaw>(0);
    ASSERT_EQ(decoder->open_file(path.c_str()), LIBRAW_SUCCESS);
    EXPECT_EQ(decoder->unpack(), LIBRAW_SUCCESS);
}

// Each description starts from a valid one and breaks a single rule: 3 samples where 64 x 48 are
// needed, a CFA pattern with three samples per pixel, and a 6 x 6 pattern with 4 colours instead
// of 36.
TEST(DngWriter, RefusesDescriptionsItCannotWrite) {
    DngDescription wrongCount = bayerDng();
    wrongCount.samples = {1, 2, 3};
    EXPECT_THROW(writeDng(wrongCount), std::invalid_argument);

    DngDescription cfaWithThreeSamples = bayerDng();
    cfaWithThreeSamples.samplesPerPixel = 3;
    EXPECT_THROW(writeDng(cfaWithThreeSamples), std::invalid_argument);

    DngDescription badPattern = bayerDng();
    badPattern.cfa = CfaPattern{6, 6, {0, 1, 1, 2}};
    EXPECT_THROW(writeDng(badPattern), std::invalid_argument);
}

} // namespace
