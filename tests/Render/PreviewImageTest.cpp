// Reading the preview the road writes: JPEG, binary PPM (8 and 16 bits) and
// PGM into 8-bit sRGB; damaged or foreign bytes refused with a reason.
#include "PreviewImage.h"

#include <JpegEncoder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

render::PreviewReading decode(const std::vector<std::uint8_t>& bytes) {
    return render::decodePreviewImage(bytes.data(), bytes.size());
}

TEST(PreviewImage, JpegDecodesToItsPixels) {
    // Each channel tests something else: red steps from 200 to 40 at x = 8, green is 120
    // throughout, and blue climbs by 20 a row from 0 to 140. Swapped channels or axes would
    // therefore show.
    tests::helpers::RgbImage image{16, 8, {}};
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            for (const std::uint8_t c : {std::uint8_t(x < 8 ? 200 : 40), std::uint8_t(120), std::uint8_t(y * 20)})
                image.pixels.push_back(c);
    const render::PreviewReading reading = decode(tests::helpers::encodeJpeg(image, true));
    ASSERT_TRUE(reading.ok) << reading.error;
    EXPECT_EQ(reading.image.format, "JPEG");
    ASSERT_EQ(reading.image.width, 16u);
    ASSERT_EQ(reading.image.height, 8u);
    // Lossy: within a few codes of what was written, away from the edge.
    EXPECT_NEAR(reading.image.rgb[(2 * 16 + 2) * 3 + 0], 200, 8);
    // Columns 2 and 13 of row 2 lie on either side of the step in red, so a mirrored row would
    // fail as well.
    EXPECT_NEAR(reading.image.rgb[(2 * 16 + 13) * 3 + 0], 40, 8);
    EXPECT_NEAR(reading.image.rgb[(2 * 16 + 2) * 3 + 1], 120, 8);
}

TEST(PreviewImage, BinaryPpmAndPgmOfEitherDepth) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string format;
        std::vector<std::uint8_t> rgb;
    };
    // The comment line in the header has to be skipped, and a maximum of 65535 means two bytes per
    // sample, the high byte first.
    std::vector<std::uint8_t> deep = bytesOf("P6\n# thumbnail\n2 1\n65535\n");
    // Scaling to 8 bits divides by 257 and rounds: 0x8000 is 32768 / 257 = 127.5, which gives 128,
    // and 0x0101 gives exactly 1.
    for (const int v : {0xFFFF, 0x8000, 0x0000, 0x0101, 0x0202, 0x0303}) {
        deep.push_back(static_cast<std::uint8_t>(v >> 8));
        deep.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    // Here spaces separate the header's fields instead of line ends; a single whitespace byte
    // after the maximum ends the header, and the samples follow.
    std::vector<std::uint8_t> shallow = bytesOf("P6 2 1 255\n");
    for (const int v : {10, 20, 30, 40, 50, 60}) shallow.push_back(static_cast<std::uint8_t>(v));
    std::vector<std::uint8_t> grey = bytesOf("P5\n2 1\n255\n");
    grey.push_back(7);
    grey.push_back(250);
    // Samples are scaled by the maximum the header states, so 15 of 15 is white, 255, and not a
    // dark 15.
    std::vector<std::uint8_t> fewLevels = bytesOf("P5\n1 1\n15\n");
    fewLevels.push_back(15);
    const Case cases[] = {
        {"16-bit PPM", deep, "PPM", {255, 128, 0, 1, 2, 3}},
        {"8-bit PPM", shallow, "PPM", {10, 20, 30, 40, 50, 60}},
        {"PGM", grey, "PGM", {7, 7, 7, 250, 250, 250}},
        {"PGM of 16 levels", fewLevels, "PGM", {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const render::PreviewReading reading = decode(c.bytes);
        ASSERT_TRUE(reading.ok) << reading.error;
        EXPECT_EQ(reading.image.format, c.format);
        EXPECT_EQ(reading.image.rgb, c.rgb);
    }
}

TEST(PreviewImage, JunkIsRefusedWithAReason) {
    tests::helpers::RgbImage image{8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90)};
    std::vector<std::uint8_t> cutJpeg = tests::helpers::encodeJpeg(image, false);
    cutJpeg.resize(40);  // inside the header
    // Each entry breaks at a different point. The short PPM needs 4 * 4 * 3 = 48 bytes and has 3;
    // the large one claims 30 billion bytes of samples, which must be refused from the header
    // alone.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> junk = {
        {"empty", {}},
        {"text", bytesOf("not a picture at all")},
        {"ASCII PPM", bytesOf("P3\n1 1\n255\n1 2 3\n")},
        {"PPM cut short", bytesOf("P6\n4 4\n255\nabc")},
        {"PPM without size", bytesOf("P6\n#\n")},
        {"PPM of depth 0", bytesOf("P6\n1 1\n0\nabc")},
        {"PPM too large", bytesOf("P6\n100000 100000\n255\n")},
        {"JPEG header cut short", cutJpeg},
    };
    for (const auto& [name, bytes] : junk) {
        SCOPED_TRACE(name);
        const render::PreviewReading reading = decode(bytes);
        EXPECT_FALSE(reading.ok);
        EXPECT_FALSE(reading.error.empty());
        // A refused reading carries no pixels, so a caller cannot take a half-decoded picture for
        // a whole one.
        EXPECT_EQ(reading.image.rgb.size(), 0u);
    }
    // For a file that cannot be opened, the reason has to name its path.
    const render::PreviewReading missing = render::readPreviewImage("/nonexistent/preview.jpg");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("/nonexistent/preview.jpg"), std::string::npos);
}

// The JPEG with its frame header claiming another size.
std::vector<std::uint8_t> claimingSize(std::vector<std::uint8_t> jpeg, std::uint16_t width, std::uint16_t height) {
    // The search starts after the two-byte start marker and looks for FF C0, the baseline frame
    // header. Two bytes of length and one of precision follow the marker, so the height is at
    // offsets 5 and 6 and the width at 7 and 8, high byte first: 4096 is stored as 10 00. The loop
    // bound keeps offset 8 inside the data, and without such a header the bytes come back
    // unchanged.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    return jpeg;
}

// A few hundred bytes must not cost the memory of the picture their header
// claims, nor pass a grey the data never held for the camera's picture.
TEST(PreviewImage, JpegWhoseDataDoesNotHoldItsPictureIsRefused) {
    tests::helpers::RgbImage image{64, 64, {}};
    // Multiples of 7 wrap around at 256, which fills the picture with detail, so cutting the file
    // in half removes real picture data.
    for (std::size_t i = 0; i < 64 * 64 * 3; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 7));
    const std::vector<std::uint8_t> jpeg = tests::helpers::encodeJpeg(image, false);
    const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    // The last two bytes of a JPEG are its end marker, FF D9.
    const std::vector<std::uint8_t> noEndMarker(jpeg.begin(), jpeg.end() - 2);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // The 64 x 4096 claim is only 262144 pixels, so it must fail for lack of data and not for its
    // size; the expected reason tells the two refusals apart.
    const Case cases[] = {
        // Within the side cap, four hundred million pixels over the pixel cap.
        {"20000 x 20000", claimingSize(jpeg, 20000, 20000), "more than a preview holds"},
        {"60000 x 60000", claimingSize(jpeg, 60000, 60000), "more than a preview holds"},
        {"data cut in half", cut, "cut short"},
        {"data of 64 x 64 claiming 64 x 4096", claimingSize(jpeg, 64, 4096), "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const render::PreviewReading reading = decode(c.bytes);
        EXPECT_FALSE(reading.ok);
        EXPECT_NE(reading.error.find(c.reason), std::string::npos) << reading.error;
        EXPECT_EQ(reading.image.rgb.size(), 0u);
    }
    // Data that ends only where the end marker should be is the whole picture.
    const render::PreviewReading whole = decode(noEndMarker);
    ASSERT_TRUE(whole.ok) << whole.error;
    // Both readings come from the same compressed data, so they must agree exactly, without the
    // tolerance a lossy comparison needs.
    EXPECT_EQ(whole.image.rgb, decode(jpeg).image.rgb);
}

}  // namespace
