#pragma once
// A finished picture's samples, as the file writers take them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

// RGB interleaved, row by row, in the vector that matches `bits` (8 or 16).
struct EncodedPicture {
    std::uint32_t width = 0, height = 0;
    unsigned bits = 8;
    std::vector<std::uint8_t> samples8;
    std::vector<std::uint16_t> samples16;

    // Whether the size, the depth and the samples agree.
    bool consistent() const {
        const std::size_t samples = std::size_t{width} * height * 3;
        if (width == 0 || height == 0) return false;
        if (bits == 8) return samples8.size() == samples;
        return bits == 16 && samples16.size() == samples;
    }
};

}  // namespace render
