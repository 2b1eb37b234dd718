/*
 * Checks that image files are decoded to RGBA pixels by their content, and that what cannot be
 * decoded yields no image. The tests write their fixtures into a scratch directory, load them
 * through Image::imageWithContentsOfFile and look at what comes back. The HEIC fixture is made
 * with libheif's own encoder, so that test is skipped where no such file can be written.
 */
#include <Platform/Image.h>

#include "ImageFiles.h"
#include "FileBytes.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <cstdlib>

#include <sys/stat.h>

namespace {

using namespace platform;
namespace helpers = tests::helpers;

// The first pixel's colour, each channel within `tolerance` (JPEG is lossy).
void expectColour(const Image& image, helpers::RGB colour, int tolerance) {
    // A fatal check, since the reads below index the first four bytes. It leaves just this helper;
    // the calling test goes on.
    ASSERT_GE(image.rgba().size(), 4u);
    EXPECT_NEAR(image.rgba()[0], colour.red, tolerance);
    EXPECT_NEAR(image.rgba()[1], colour.green, tolerance);
    EXPECT_NEAR(image.rgba()[2], colour.blue, tolerance);
    EXPECT_EQ(image.rgba()[3], 255);
}

// A one-colour HEIC through libheif's encoder, when this build of it has one.
bool writeHEIC(const std::filesystem::path& file, int width, int height, helpers::RGB colour) {
    heif_context* context = heif_context_alloc();
    // This and image stay null until libheif fills them, so the cleanup at the end releases just
    // what was made.
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    bool written = false;
    // The chain stops at the first failure: without an HEVC encoder no image is created and the
    // function returns false.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok) {
        // Bytes per row as libheif laid them out, which may be more than 3 * width, so rows are
        // found through the stride: pixel (2, 1) starts at byte stride + 6.
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = plane + y * stride + 3 * x;
                p[0] = colour.red, p[1] = colour.green, p[2] = colour.blue;
            }
        heif_encoder_set_lossy_quality(encoder, 95);
        // Encoding adds the picture to the context and writing then saves the context, so the
        // order matters.
        written = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
                  heif_context_write_to_file(context, file.c_str()).code == heif_error_Ok;
    }
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return written;
}

TEST(Image, DecodesJPEGAndPNGByContent) {
    const common::ScratchDirectory dir;
    helpers::writeJPEG(dir.path() / "photo.jpg", 40, 30, {200, 40, 30});
    helpers::writePNG(dir.path() / "drawing.png", 16, 48, {10, 120, 250});
    // A PNG under a JPEG name: the content decides.
    helpers::writePNG(dir.path() / "misnamed.jpg", 5, 7, {0, 255, 0});

    const auto jpeg = Image::imageWithContentsOfFile(dir.path() / "photo.jpg");
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width(), 40u);
    EXPECT_EQ(jpeg->height(), 30u);
    // Four bytes a pixel without row padding: 4800 here.
    EXPECT_EQ(jpeg->rgba().size(), 40u * 30u * 4u);
    expectColour(*jpeg, {200, 40, 30}, 6);

    const auto png = Image::imageWithContentsOfFile(dir.path() / "drawing.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width(), 16u);
    EXPECT_EQ(png->height(), 48u);
    expectColour(*png, {10, 120, 250}, 0);

    const auto misnamed = Image::imageWithContentsOfFile(dir.path() / "misnamed.jpg");
    ASSERT_TRUE(misnamed);
    EXPECT_EQ(misnamed->width(), 5u);
}

TEST(Image, DecodesHEIC) {
    const common::ScratchDirectory dir;
    if (!writeHEIC(dir.path() / "shot.heic", 64, 32, {250, 200, 20}))
        GTEST_SKIP() << "this libheif has no HEVC encoder to make a fixture with";
    const auto image = Image::imageWithContentsOfFile(dir.path() / "shot.heic");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 64u);
    EXPECT_EQ(image->height(), 32u);
    // HEVC at this quality is lossy too, so each colour channel may be off by up to 12.
    expectColour(*image, {250, 200, 20}, 12);
}

TEST(Image, YieldsNothingForWhatCannotBeDecoded) {
    const common::ScratchDirectory dir;
    helpers::writeJPEG(dir.path() / "whole.jpg", 64, 64, {1, 2, 3});
    helpers::writePNG(dir.path() / "whole.png", 64, 64, {1, 2, 3});
    const auto jpeg = tests::helpers::readFileBytes(dir.path() / "whole.jpg");
    const auto png = tests::helpers::readFileBytes(dir.path() / "whole.png");
    // Cut copies of complete files: the JPEG keeps 20 bytes and the PNG half, so both start like
    // real pictures and then run out.
    dir.writeFile("jpeg-head.jpg", std::span(jpeg).first(20));
    dir.writeFile("png-half.png", std::span(png).first(png.size() / 2));
    // Starts with a JPEG's first bytes, so a check of the signature alone would take it for one.
    helpers::writeBytes(dir.path() / "magic-only.jpg", "\xFF\xD8\xFF\xE0 not really a picture");
    helpers::writeBytes(dir.path() / "text.png", "just some text");
    helpers::writeBytes(dir.path() / "empty.jpg", "");
    std::filesystem::create_directory(dir.path() / "folder.jpg");
    // Neither is ever opened: a FIFO without a writer would block, /dev/zero never ends.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.jpg").c_str(), 0600), 0);

    // missing.jpg is never created. Joining an absolute path replaces the left side, so dir.path()
    // / "/dev/zero" is /dev/zero itself.
    for (const char* name : {"jpeg-head.jpg", "png-half.png", "magic-only.jpg", "text.png", "empty.jpg", "folder.jpg",
                             "missing.jpg", "pipe.jpg", "/dev/zero"})
        EXPECT_FALSE(Image::imageWithContentsOfFile(dir.path() / name)) << name;
}

} // namespace
