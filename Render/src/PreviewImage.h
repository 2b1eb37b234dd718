#pragma once
// The camera's embedded preview as the develop object writes it: a JPEG, or a
// binary PPM/PGM for bitmap thumbnails, read into 8-bit sRGB.

#include <Render/LinearImage.h>

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// Previews larger than these are not previews (the largest cameras write
// full-size ones of some 46 megapixels): refused before anything is allocated
// for their pixels.
inline constexpr std::uint32_t kLargestPreviewSide = 1u << 15;
inline constexpr std::uint64_t kLargestPreviewPixels = std::uint64_t{1} << 26;

struct PreviewImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3, sRGB-encoded
    std::string format;             // "JPEG", "PPM" or "PGM"
};

struct PreviewReading {
    bool ok = false;
    std::string error;  // one line, when !ok
    PreviewImage image;
};

PreviewReading readPreviewImage(const std::string& path);
// The same from bytes in memory.
PreviewReading decodePreviewImage(const std::uint8_t* bytes, std::size_t size);

// The preview's pixels decoded from the sRGB curve to linear light.
LinearImage previewInLinearLight(const PreviewImage& preview);

// The same made small: each pixel the mean, in linear light, of a square
// block of the preview's pixels, the block's side the smallest whole number
// that brings the longer side to `longestSide` or less (1: the preview as it
// is). Pixels of a last, partial block are left out.
LinearImage previewInLinearLight(const PreviewImage& preview, std::uint32_t longestSide);

}  // namespace render
