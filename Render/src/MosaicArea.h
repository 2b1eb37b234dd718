#pragma once
// Levelled mosaic samples held around an area of the picture: what a
// demosaic method reads.

#include <cstdint>

namespace render {

// A rectangle of the visible area, in its own pixel coordinates.
struct Area {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Grows `area` by `margin` pixels on every side, cut to a picture of
// width x height.
inline Area grownArea(const Area& area, std::uint32_t margin, std::uint32_t width, std::uint32_t height) {
    Area grown;
    grown.left = area.left >= margin ? area.left - margin : 0;
    grown.top = area.top >= margin ? area.top - margin : 0;
    const std::uint64_t right = std::uint64_t{area.left} + area.width + margin;
    const std::uint64_t bottom = std::uint64_t{area.top} + area.height + margin;
    grown.width = static_cast<std::uint32_t>((right < width ? right : width) - grown.left);
    grown.height = static_cast<std::uint32_t>((bottom < height ? bottom : height) - grown.top);
    return grown;
}

struct MosaicArea {
    Area held;                             // the samples held, inside the picture
    const float* values = nullptr;         // held.width * held.height samples, row by row
    const std::uint8_t* colours = nullptr; // the colour of each: 0, 1 or 2 (the second green is 1)
    std::uint32_t pictureWidth = 0;
    std::uint32_t pictureHeight = 0;

    std::size_t index(std::uint32_t x, std::uint32_t y) const {
        return static_cast<std::size_t>(y - held.top) * held.width + (x - held.left);
    }
};

}  // namespace render
