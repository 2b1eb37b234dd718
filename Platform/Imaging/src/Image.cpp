/*
 * Loads a whole file into memory and picks the decoder by its first bytes, ignoring the extension.
 * Unreadable files, unknown signatures and decoder failures all end in null.
 */
#include <Platform/Image.h>

#include <Platform/detail/FileReading.h>
#include "ImageDecoders.h"

#include <cstring>

namespace platform {

Image::Image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {}

std::shared_ptr<const Image> Image::imageWithContentsOfFile(const std::filesystem::path& path) {
    const auto read = detail::readRegularFile(path);
    if (!read) return nullptr;
    const std::vector<std::uint8_t>& bytes = *read;
    auto startsWith = [&](std::size_t offset, std::string_view signature) {
        return bytes.size() >= offset + signature.size() &&
               std::memcmp(bytes.data() + offset, signature.data(), signature.size()) == 0;
    };
    if (startsWith(0, "\xFF\xD8\xFF")) return detail::decodeJPEG(bytes);
    if (startsWith(0, "\x89PNG\r\n\x1A\n")) return detail::decodePNG(bytes);
    // The brand is not looked at here, so libheif decides whether it can decode the file.
    if (startsWith(4, "ftyp")) return detail::decodeHEIF(bytes);
    return nullptr;
}

} // namespace platform
