#pragma once

#include <cstdint>
#include <filesystem>

namespace tests::helpers {

struct RGB {
    std::uint8_t red, green, blue;
};

// Small pictures of one colour, written with the system's encoders. Throw when
// the file cannot be written.
void writePNG(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height, RGB colour);
void writeJPEG(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height, RGB colour);
void writeBytes(const std::filesystem::path& file, std::string_view bytes);

} // namespace tests::helpers
