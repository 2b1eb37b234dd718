#include "DemosaicPlane.h"

namespace render {

// Both run row by row over contiguous values, term after term, so that the
// compiler can do many x at once while each sum keeps its order.

void addRows(const float* const* rows, std::uint32_t count, std::uint32_t begin, std::uint32_t end,
             float* __restrict out) {
    if (count == 0) {
        for (std::uint32_t x = begin; x < end; ++x) out[x] = 0;
        return;
    }
    const float* first = rows[0];
    for (std::uint32_t x = begin; x < end; ++x) out[x] = first[x];
    for (std::uint32_t k = 1; k < count; ++k) {
        const float* in = rows[k];
        for (std::uint32_t x = begin; x < end; ++x) out[x] += in[x];
    }
}

void addAlongRow(const float* __restrict in, std::int32_t first, std::uint32_t taps, std::uint32_t begin,
                 std::uint32_t end, float* __restrict out) {
    if (taps == 0) {
        for (std::uint32_t x = begin; x < end; ++x) out[x] = 0;
        return;
    }
    for (std::uint32_t x = begin; x < end; ++x) out[x] = in[static_cast<std::ptrdiff_t>(x) + first];
    for (std::uint32_t k = 1; k < taps; ++k) {
        const std::ptrdiff_t shift = first + static_cast<std::ptrdiff_t>(k);
        for (std::uint32_t x = begin; x < end; ++x) out[x] += in[static_cast<std::ptrdiff_t>(x) + shift];
    }
}

}  // namespace render
