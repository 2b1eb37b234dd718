#pragma once
// A picture in linear light, three float channels per pixel, row by row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

struct LinearImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<float> samples;  // width * height * 3: R, G, B of each pixel

    LinearImage() = default;
    LinearImage(std::uint32_t w, std::uint32_t h)
        : width(w), height(h), samples(static_cast<std::size_t>(w) * h * 3, 0.0f) {}

    float* pixel(std::uint32_t x, std::uint32_t y) {
        return samples.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
    const float* pixel(std::uint32_t x, std::uint32_t y) const {
        return samples.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

}  // namespace render
