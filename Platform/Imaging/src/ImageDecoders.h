#pragma once

#include <Platform/Image.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace platform::detail {

// Each decodes a whole file held in memory to RGBA, or gives nothing.
std::shared_ptr<const Image> decodeJPEG(std::span<const std::uint8_t> bytes);
std::shared_ptr<const Image> decodePNG(std::span<const std::uint8_t> bytes);
std::shared_ptr<const Image> decodeHEIF(std::span<const std::uint8_t> bytes);

inline bool sizeAllowed(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width * height <= Image::maxPixels;
}

} // namespace platform::detail
