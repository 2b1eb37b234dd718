#pragma once
// Where each pixel goes when the picture is turned or mirrored as the develop
// object's orientation says.

#include <cstddef>
#include <cstdint>

namespace render {

// Orientation codes of the develop object: 0 upright, 3 half turn, 6 a quarter
// turn clockwise, 8 (and the decoder's 5) counter-clockwise; 1 mirrored left to
// right, 2 top to bottom, 4 transposed, 7 transposed across the other diagonal.
// Any other code leaves the picture as it is.
class Orientation {
public:
    Orientation(std::uint32_t width, std::uint32_t height, std::int32_t code);

    std::uint32_t outputWidth() const { return transpose_ ? height_ : width_; }
    std::uint32_t outputHeight() const { return transpose_ ? width_ : height_; }

    // The index of pixel (x, y) of the picture as shot in the turned picture,
    // row by row.
    std::size_t outputIndex(std::uint32_t x, std::uint32_t y) const {
        const std::uint32_t row = mirrorRows_ ? height_ - 1 - y : y;
        const std::uint32_t column = mirrorColumns_ ? width_ - 1 - x : x;
        return transpose_ ? static_cast<std::size_t>(column) * height_ + row
                          : static_cast<std::size_t>(row) * width_ + column;
    }

    // How far outputIndex moves when x grows by one.
    std::ptrdiff_t columnStep() const {
        const std::ptrdiff_t step = transpose_ ? static_cast<std::ptrdiff_t>(height_) : 1;
        return mirrorColumns_ ? -step : step;
    }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    bool transpose_ = false;
    bool mirrorRows_ = false;
    bool mirrorColumns_ = false;
};

}  // namespace render
