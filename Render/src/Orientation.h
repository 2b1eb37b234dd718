#pragma once
// Turns or mirrors an 8-bit RGB picture as the develop object's orientation says.

#include <cstdint>
#include <vector>

namespace render {

struct RgbBytes {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> samples;  // 3 per pixel, row by row
};

// Orientation codes of the develop object: 0 upright, 3 half turn, 6 a quarter
// turn clockwise, 8 (and the decoder's 5) counter-clockwise; 1 mirrored left to
// right, 2 top to bottom, 4 transposed, 7 transposed across the other diagonal.
// Any other code leaves the picture as it is.
RgbBytes orient(RgbBytes picture, std::int32_t orientation);

}  // namespace render
