#pragma once
// A float plane over a padded mosaic, and the window sums the demosaic methods
// build on. Every sum adds its terms in a fixed order that depends only on the
// window, never on where the plane starts, so that a band of the picture gives
// the same sums as the whole picture.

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
    // w x h values left as they were: for planes whose every value read is
    // written first. Keeps the memory already held.
    void resize(std::uint32_t w, std::uint32_t h) {
        width = w;
        height = h;
        values.resize(static_cast<std::size_t>(w) * h);
    }
    float* row(std::uint32_t y) { return values.data() + static_cast<std::size_t>(y) * width; }
    const float* row(std::uint32_t y) const { return values.data() + static_cast<std::size_t>(y) * width; }
};

// The most terms a sum below takes.
inline constexpr std::uint32_t kMostSummed = 11;

// out[x] = rows[0][x] + rows[1][x] + ... + rows[count - 1][x], added in that
// order, for x in [begin, end); count from 1 to kMostSummed.
void addRows(const float* const* rows, std::uint32_t count, std::uint32_t begin, std::uint32_t end, float* out);

// out[x] = in[x + first] + in[x + first + 1] + ... + in[x + first + taps - 1],
// added in that order, for x in [begin, end); taps from 1 to kMostSummed.
void addAlongRow(const float* in, std::int32_t first, std::uint32_t taps, std::uint32_t begin, std::uint32_t end,
                 float* out);

}  // namespace render
