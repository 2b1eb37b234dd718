#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace platform {

// A decoded picture: 8-bit RGBA pixels, not premultiplied, rows top to bottom.
class Image {
public:
    // Decodes a JPEG, PNG or HEIF/HEIC file, told apart by its content. Nothing
    // for a file that cannot be read or decoded, or one too large to hold.
    static std::shared_ptr<const Image> imageWithContentsOfFile(const std::filesystem::path& path);

    Image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }

    // The largest picture we decode; bigger ones are refused rather than risking memory.
    static constexpr std::uint64_t maxPixels = 100'000'000;

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint8_t> rgba_;
};

} // namespace platform
