#pragma once
// A PNG file read back as 8-bit RGB, to check what the rendering wrote.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tests::render {

struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> samples;  // R, G, B per pixel, row by row

    const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const {
        return samples.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

// Absent when the file is not a PNG libpng can read.
std::optional<PngPicture> readPng(const std::filesystem::path& path);

} // namespace tests::render
