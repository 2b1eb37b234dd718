// Picture files of every format, depth and colour space, read back with the
// format's own library: the samples, the depth, the embedded profile (whose
// transform of known colours must agree with lcms2's built-in sRGB) and the
// EXIF values; and failures that leave an old file as it was.

#include "ExifBlock.h"
#include "OutputColourSpaces.h"
#include "OutputEncoding.h"
#include "PictureFile.h"
#include "PictureFileReader.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

namespace {

using render::EncodedPicture;
using render::OutputColourSpace;
using render::PictureFormat;
using render::PictureOutput;
using tests::render::PictureRead;

// The same linear values take two roads: testPicture encodes them into the output space, and
// expectedLab turns them into Lab. The two meet again when the file's own profile is applied to
// the decoded pixel.
struct KnownColour {
    const char* name;
    float linear[3];  // linear sRGB primaries
};

// A pure sRGB red, a mid grey, and a saturated green outside sRGB (negative
// in linear sRGB) that ProPhoto holds.
constexpr KnownColour kRed{"red", {1, 0, 0}};
constexpr KnownColour kGrey{"grey", {0.18f, 0.18f, 0.18f}};
constexpr KnownColour kWideGreen{"green beyond sRGB", {-0.1f, 0.6f, -0.05f}};
constexpr std::uint32_t kPatch = 32;  // flat patches of whole JPEG blocks: no ringing at their centres
// 96 x 64 pixels. Dividing x by kPatch gives 0, 1 or 2 in the top half, which picks the patch's
// colour.
constexpr std::uint32_t kWidth = 3 * kPatch, kHeight = 2 * kPatch;

// Top: the three colours as patches. Bottom: noise covering every code.
EncodedPicture testPicture(OutputColourSpace space, unsigned bits) {
    EncodedPicture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.bits = bits;
    const KnownColour* colours[3] = {&kRed, &kGrey, &kWideGreen};
    // The fixed seed repeats the same noise on each call, so a failure can be reproduced.
    std::mt19937 random(11);
    std::vector<float> row(kWidth * 3);
    const render::OutputEncoding encoding(space, bits);
    std::vector<std::uint16_t> samples16;
    std::vector<std::uint8_t> samples8;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        // At x = 40, y = 10 the index 40 / 32 = 1 picks grey; from y = 32 down each channel is
        // drawn on its own. The noise runs from -0.1 to 1.1, so the encoder also meets values
        // beyond both ends of 0 to 1.
        for (std::uint32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = y < kPatch ? colours[x / kPatch]->linear[c]
                                            : std::uniform_real_distribution<float>(-0.1f, 1.1f)(random);
        if (bits == 8) {
            // The destination is worked out after the resize, because growing the vector may move
            // its storage. The second row, for instance, makes the size 576 and starts at 576 -
            // 288 = 288.
            picture.samples8.resize(picture.samples8.size() + row.size());
            encoding.encodeRow(row.data(), kWidth, picture.samples8.data() + picture.samples8.size() - row.size());
        } else {
            picture.samples16.resize(picture.samples16.size() + row.size());
            encoding.encodeRow(row.data(), kWidth, picture.samples16.data() + picture.samples16.size() - row.size());
        }
    }
    return picture;
}

// The read-back test compares against these values as literals, so a change here needs the same
// change there.
render::ShotMetadata shot() {
    render::ShotMetadata m;
    m.make = "Canon";
    m.model = "Canon EOS 350D DIGITAL";
    m.lensModel = "EF-S18-55mm f/3.5-5.6";
    m.dateTime = "2005:09:19 13:44:53";
    m.exposureTime = 1.0 / 60;
    m.fNumber = 5.6;
    m.isoSpeed = 200;
    m.focalLength = 35;
    return m;
}

// lcms2 handles are plain void pointers, so unique_ptr needs a deleter that knows how to release
// them. It is not called for a null handle, so a profile that failed to open is not closed.
struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformDeleter {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};

// What lcms2's built-in sRGB profile makes of a linear sRGB colour: its
// colorants applied to the linear values (which may be negative), as Lab.
cmsCIELab expectedLab(const KnownColour& colour) {
    const std::unique_ptr<void, ProfileCloser> srgb(cmsCreate_sRGBProfile());
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    cmsCIEXYZ xyz{0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        // The tag belongs to the profile and is not freed here; srgb has to stay open as long as
        // the pointer is read.
        const auto* colorant = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), tags[c]));
        // This is the matrix product of the colorants and the linear values: red {1, 0, 0} gives
        // exactly the red colorant, and a negative component subtracts its share.
        xyz.X += colorant->X * colour.linear[c];
        xyz.Y += colorant->Y * colour.linear[c];
        xyz.Z += colorant->Z * colour.linear[c];
    }
    cmsCIELab lab;
    // The colorants in an ICC profile are relative to D50, so the same white must be the reference
    // for Lab.
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    return lab;
}

// The file's own profile applied to the pixel at a patch's centre.
cmsCIELab labInFile(const PictureRead& read, std::uint32_t patch) {
    const std::unique_ptr<void, ProfileCloser> profile(
        cmsOpenProfileFromMem(read.iccProfile.data(), static_cast<cmsUInt32Number>(read.iccProfile.size())));
    const std::unique_ptr<void, ProfileCloser> lab(cmsCreateLab4Profile(nullptr));
    // Without optimisation lcms2 evaluates the profile's own curves and matrix rather than a
    // precomputed shortcut, whose error would count against the allowed difference.
    const std::unique_ptr<void, TransformDeleter> transform(
        cmsCreateTransform(profile.get(), TYPE_RGB_16, lab.get(), TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_NOOPTIMIZE));
    // Row 16 of the picture, at the middle column of the patch. For patch 1 in a picture 96 wide
    // this is (16 * 96 + 32 + 16) * 3 = 4752, the red sample of that pixel.
    const std::size_t at = (std::size_t{kPatch / 2} * read.width + patch * kPatch + kPatch / 2) * 3;
    std::uint16_t rgb[3];
    // The transform takes 16-bit input, and multiplying by 257 stretches 8 bits over that range
    // exactly: 0 stays 0 and 255 becomes 65535.
    for (int c = 0; c < 3; ++c)
        rgb[c] = static_cast<std::uint16_t>(read.bits == 8 ? read.samples[at + c] * 257 : read.samples[at + c]);
    cmsCIELab result{};
    // When no transform could be made the result stays at zero, black, which is far from the
    // colours compared and so fails the test.
    if (transform) cmsDoTransform(transform.get(), rgb, &result, 1);
    return result;
}

// The green patch is in the picture in every case, but is compared only where holdsWideGreen says
// the space can represent it. JPEG rows get a wider deltaE for their lossy coding.
struct FileCase {
    const char* name;
    PictureFormat format;
    unsigned bits;
    OutputColourSpace space;
    bool holdsWideGreen;
    double deltaE;  // allowed between the file's colours and lcms2's sRGB
};

std::optional<PictureRead> readBack(PictureFormat format, const std::filesystem::path& path) {
    switch (format) {
        case PictureFormat::png: return tests::render::readPngFile(path);
        case PictureFormat::tiff: return tests::render::readTiffFile(path);
        case PictureFormat::jpeg: return tests::render::readJpegFile(path);
    }
    return std::nullopt;
}

class PictureFiles : public testing::TestWithParam<FileCase> {};

// Each case writes one picture with profile and EXIF, reads it back with the format's library,
// then checks samples, profile and EXIF in turn. The ASSERT lines guard what later lines index or
// dereference.
TEST_P(PictureFiles, ReadBackWithTheirProfileAndExif) {
    const FileCase& c = GetParam();
    const common::ScratchDirectory directory("picture-file", common::inMemoryScratchBase());
    const auto path = directory.path() / ("picture." + std::string(render::formatExtension(c.format)));
    PictureOutput output;
    output.format = c.format;
    output.bits = c.bits;
    output.colourSpace = c.space;
    const EncodedPicture picture = testPicture(c.space, c.bits);
    const auto exif = render::exifBlock(shot(), c.space);
    // The writer returns a reason on failure and nothing on success, hence ASSERT_FALSE.
    const auto error = render::writePictureAtomically(path.string(), picture, output, render::iccProfile(c.space), exif, 2);
    ASSERT_FALSE(error) << *error;
    // The picture must be the only name in the directory, so a temporary left behind after a
    // successful write fails here too.
    EXPECT_EQ(directory.fileNames(), std::vector<std::string>{path.filename().string()});

    const auto read = readBack(c.format, path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, kWidth);
    EXPECT_EQ(read->height, kHeight);
    EXPECT_EQ(read->bits, c.bits);
    ASSERT_EQ(read->samples.size(), std::size_t{kWidth} * kHeight * 3);
    // JPEG does not give back the exact codes, so its samples are judged only through the colour
    // comparison below.
    if (c.format != PictureFormat::jpeg) {
        // The reader hands out 16-bit elements at either depth, with 8-bit codes left unscaled, so
        // the written bytes are widened without changing their values.
        const std::vector<std::uint16_t> written = c.bits == 8 ? std::vector<std::uint16_t>(picture.samples8.begin(), picture.samples8.end())
                                                               : picture.samples16;
        // Comparing to a bool keeps a mismatch from printing vectors of 96 * 64 * 3 = 18432
        // samples.
        EXPECT_TRUE(read->samples == written) << "the samples differ from those written";
    }

    ASSERT_FALSE(read->iccProfile.empty());
    // With both ends given for each range, a profile that is merely a prefix of the other does not
    // count as equal.
    EXPECT_TRUE(std::equal(read->iccProfile.begin(), read->iccProfile.end(), render::iccProfile(c.space).begin(),
                           render::iccProfile(c.space).end()));
    // The order must follow the patches from left to right, since the position in this list is the
    // patch number. The green is last, so leaving it out shifts nothing.
    std::vector<const KnownColour*> colours = {&kRed, &kGrey};
    if (c.holdsWideGreen) colours.push_back(&kWideGreen);
    for (std::uint32_t patch = 0; patch < colours.size(); ++patch) {
        cmsCIELab expected = expectedLab(*colours[patch]), got = labInFile(*read, patch);
        EXPECT_LT(cmsDeltaE(&expected, &got), c.deltaE)
            << colours[patch]->name << ": L " << got.L << " a " << got.a << " b " << got.b << ", expected L " << expected.L
            << " a " << expected.a << " b " << expected.b;
    }

    ASSERT_TRUE(read->exif);
    // Comparing an optional with a plain value is false when the optional is empty, so a missing
    // tag fails its own line without stopping the test.
    EXPECT_EQ(read->exif->make, "Canon");
    EXPECT_EQ(read->exif->model, "Canon EOS 350D DIGITAL");
    EXPECT_EQ(read->exif->dateTime, "2005:09:19 13:44:53");
    // shot() sets no orientation; the block must still carry the tag, with 1 for upright.
    EXPECT_EQ(read->exif->orientation, 1);
    EXPECT_EQ(read->exif->lensModel, "EF-S18-55mm f/3.5-5.6");
    EXPECT_EQ(read->exif->iso, 200);
    // EXIF has a code for sRGB, 1; the other spaces are marked uncalibrated, 0xFFFF, and leave the
    // description to the ICC profile.
    EXPECT_EQ(read->exif->colorSpace, c.space == OutputColourSpace::srgb ? 1 : 0xFFFF);
    ASSERT_TRUE(read->exif->exposureTime && read->exif->fNumber);
    EXPECT_NEAR(*read->exif->exposureTime, 1.0 / 60, 1e-6);
    EXPECT_NEAR(*read->exif->fNumber, 5.6, 1e-6);
}

// The name in each row becomes part of the test's name, so it must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    WrittenFiles, PictureFiles,
    testing::Values(FileCase{"png8srgb", PictureFormat::png, 8, OutputColourSpace::srgb, false, 1},
                    FileCase{"png16prophoto", PictureFormat::png, 16, OutputColourSpace::prophoto, true, 1},
                    FileCase{"png16displayp3", PictureFormat::png, 16, OutputColourSpace::displayP3, false, 1},
                    FileCase{"tiff8adobergb", PictureFormat::tiff, 8, OutputColourSpace::adobeRgb, false, 1},
                    FileCase{"tiff16prophoto", PictureFormat::tiff, 16, OutputColourSpace::prophoto, true, 1},
                    FileCase{"tiff16srgb", PictureFormat::tiff, 16, OutputColourSpace::srgb, false, 1},
                    FileCase{"jpeg8srgb", PictureFormat::jpeg, 8, OutputColourSpace::srgb, false, 2.5},
                    FileCase{"jpeg8prophoto", PictureFormat::jpeg, 8, OutputColourSpace::prophoto, true, 2.5},
                    FileCase{"jpeg8displayp3", PictureFormat::jpeg, 8, OutputColourSpace::displayP3, false, 2.5}),
    [](const testing::TestParamInfo<FileCase>& param) { return std::string(param.param.name); });

// JPEG decoding is lossy: the patches' centres stay near what was written,
// at a low quality (chroma halved) as at the default.
TEST(PictureFile, JpegPatchesStayNearTheirSamples) {
    for (int quality : {50, 92}) {
        const common::ScratchDirectory directory("picture-file", common::inMemoryScratchBase());
        const auto path = directory.path() / "picture.jpg";
        // Only the quality is set: the test relies on the defaults being JPEG at 8 bits, which
        // match the picture and the reader used below.
        PictureOutput output;
        output.quality = quality;
        const EncodedPicture picture = testPicture(OutputColourSpace::srgb, 8);
        // The empty profile and EXIF arguments must leave both out of the file, which the checks
        // after reading confirm.
        ASSERT_FALSE(render::writePictureAtomically(path.string(), picture, output, {}, {}, 1));
        const auto read = tests::render::readJpegFile(path);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->iccProfile.empty());
        EXPECT_FALSE(read->exif);
        // All three patches count here, the green included, because the decoded codes are compared
        // with the encoded ones and not with the colour they came from.
        for (std::uint32_t patch = 0; patch < 3; ++patch) {
            const std::size_t at = (std::size_t{kPatch / 2} * kWidth + patch * kPatch + kPatch / 2) * 3;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(read->samples[at + c], picture.samples8[at + c], 3) << "quality " << quality << " patch " << patch;
        }
    }
}

// Combinations no file can hold are refused before anything is written.
TEST(PictureFile, ImpossibleCombinationsAreRefused) {
    // bits is the depth asked of the file and pictureBits that of the samples, kept apart so that
    // a case can make them disagree.
    struct Case {
        const char* name;
        PictureFormat format;
        unsigned bits;
        int quality;
        unsigned pictureBits;
    };
    // The 16-bit JPEG comes with a 16-bit picture, so the depths agree and the refusal has to come
    // from the format.
    for (const Case& c : {Case{"16-bit JPEG", PictureFormat::jpeg, 16, 92, 16}, Case{"quality 0", PictureFormat::jpeg, 8, 0, 8},
                          Case{"quality 101", PictureFormat::jpeg, 8, 101, 8}, Case{"12 bits", PictureFormat::png, 12, 92, 8},
                          Case{"depth unlike the picture's", PictureFormat::tiff, 16, 92, 8}}) {
        const common::ScratchDirectory directory("picture-file", common::inMemoryScratchBase());
        PictureOutput output;
        output.format = c.format;
        output.bits = c.bits;
        output.quality = c.quality;
        const auto error = render::writePictureAtomically((directory.path() / "picture").string(),
                                                          testPicture(OutputColourSpace::srgb, c.pictureBits), output, {}, {}, 1);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->find('\n'), std::string::npos) << c.name;
        // A refusal must come before any file is created, so not even an empty picture or a
        // temporary may be there.
        EXPECT_TRUE(directory.fileNames().empty()) << c.name;
    }
    const common::ScratchDirectory directory("picture-file", common::inMemoryScratchBase());
    PictureOutput output;
    output.bits = 16;
    const auto error = render::writePictureAtomically((directory.path() / "picture.jpg").string(),
                                                      testPicture(OutputColourSpace::srgb, 16), output, {}, {}, 1);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("JPEG"), std::string::npos) << *error;
}

// A file size limit makes every write past it fail midway (EFBIG), as a full
// disk would: the old file stays as it was and nothing is left beside it.
TEST(PictureFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    for (PictureFormat format : {PictureFormat::png, PictureFormat::tiff, PictureFormat::jpeg}) {
        const common::ScratchDirectory directory("picture-file", common::inMemoryScratchBase());
        const std::string name = "picture." + std::string(render::formatExtension(format));
        const std::string old = "the old picture";
        const auto path = directory.writeFile(name, {reinterpret_cast<const std::uint8_t*>(old.data()), old.size()});
        // 512 * 512 * 3 = 786432 bytes of samples, twelve times the 64 KiB limit set below. Random
        // bytes hardly compress, so the JPEG passes the limit as well.
        EncodedPicture noise;
        noise.width = noise.height = 512;
        noise.samples8.resize(std::size_t{512} * 512 * 3);
        std::mt19937 random(3);
        for (auto& s : noise.samples8) s = static_cast<std::uint8_t>(random());
        PictureOutput output;
        output.format = format;
        output.pngCompression = render::PngCompression::none;

        rlimit original{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
        // The default action of SIGXFSZ ends the process. Ignoring it before the limit is lowered
        // turns the oversized write into an ordinary error the writer can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = original;
        // Only the soft limit is lowered; the hard one stays, so the process may raise the soft
        // limit again afterwards.
        limited.rlim_cur = 64 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const auto error = render::writePictureAtomically(path.string(), noise, output, render::iccProfile(OutputColourSpace::srgb), {}, 2);
        // The limit and the handler apply to the whole process, so both are put back before the
        // checks: a failing ASSERT returns at once and would leave them in force for later tests.
        setrlimit(RLIMIT_FSIZE, &original);
        std::signal(SIGXFSZ, previousHandler);

        ASSERT_TRUE(error) << render::formatName(format);
        EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
        EXPECT_NE(error->find(path.string()), std::string::npos) << "the reason names the file: " << *error;
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old) << render::formatName(format);
        EXPECT_EQ(directory.fileNames(), std::vector<std::string>{name}) << render::formatName(format);
    }
}

}  // namespace
