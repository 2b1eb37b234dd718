#pragma once

#include <cstdint>
#include <vector>

namespace tests::helpers {

// An 8-bit RGB picture, row by row, three bytes per pixel.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Baseline JPEG of `image` (throws std::runtime_error when the encoder fails).
// With `exifBlock` the file begins with an APP1 "Exif" block right after the
// start-of-image marker, as cameras write it; without, with the encoder's JFIF
// APP0 block.
std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, bool exifBlock);

} // namespace tests::helpers
