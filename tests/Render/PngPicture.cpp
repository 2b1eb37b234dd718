/*
 * Decodes a PNG through libpng's simplified interface: the header gives the size, the buffer is
 * sized from it and then filled, and a failure at either step returns no picture.
 */
#include "PngPicture.h"

#include <png.h>

namespace tests::render {

std::optional<PngPicture> readPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    // Set before PNG_IMAGE_SIZE, which depends on it: three bytes per pixel, whatever the file
    // stores.
    image.format = PNG_FORMAT_RGB;
    PngPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.samples.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.samples.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

} // namespace tests::render
