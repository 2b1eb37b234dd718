#pragma once
// A float plane over a padded mosaic, and the box sums the demosaic methods
// build on.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

struct DemosaicPlane {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<float> values;

    DemosaicPlane() = default;
    DemosaicPlane(std::uint32_t w, std::uint32_t h) { reset(w, h); }

    // w x h zeros, keeping the memory already held.
    void reset(std::uint32_t w, std::uint32_t h) {
        width = w;
        height = h;
        values.assign(static_cast<std::size_t>(w) * h, 0.0f);
    }
    float* row(std::uint32_t y) { return values.data() + static_cast<std::size_t>(y) * width; }
    const float* row(std::uint32_t y) const { return values.data() + static_cast<std::size_t>(y) * width; }
};

// Which rows of a plane a box sum adds: all, or only the even or the odd ones
// (the others being 0, as in the samples of one colour of a Bayer mosaic).
enum class SummedRows { all, even, odd };

// The sum of `plane` over the (2 radius + 1)^2 square around each pixel at
// least `inset` + radius from every edge (inside, what the square reads lies
// at least `inset` from the edges); the rest is 0. `columns` is scratch. Each
// sum is added up directly rather than running along the row, so that a
// pixel's sum does not depend on where the plane starts: a band gives the same
// sums as the whole picture.
void boxSum(const DemosaicPlane& plane, std::uint32_t radius, std::uint32_t inset, DemosaicPlane& sum,
            DemosaicPlane& columns, SummedRows rows = SummedRows::all);

}  // namespace render
