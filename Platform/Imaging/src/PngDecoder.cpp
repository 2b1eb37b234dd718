/*
 * Decodes a PNG from memory through libpng's simplified API, which converts whatever the file
 * holds to 8-bit RGBA.
 */
#include "ImageDecoders.h"

#include <png.h>

namespace platform::detail {

std::shared_ptr<const Image> decodePNG(std::span<const std::uint8_t> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return nullptr;
    image.format = PNG_FORMAT_RGBA;
    if (!sizeAllowed(image.width, image.height)) {
        png_image_free(&image);
        return nullptr;
    }
    // The size macro depends on the format set above. The row stride of 0 passed below means
    // tightly packed rows.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    return std::make_shared<const Image>(image.width, image.height, std::move(pixels));
}

} // namespace platform::detail
