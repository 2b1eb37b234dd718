/*
 * Adds up windows whose size is known only at run time, with a separate loop compiled for each
 * size from 1 to kMostSummed. The public functions pass the sequence 0 to 10 to a dispatcher,
 * which compares the size with each entry plus one and runs the loop that matches. A size of 0 or
 * above 11 matches none and leaves the output unwritten.
 */
#include "DemosaicPlane.h"

#include <cstddef>
#include <utility>

namespace render {
namespace {

// With the count fixed at compile time each sum stays in a register while the
// loop does many x at once.
template <std::uint32_t Count>
void addRowsOf(const float* const* rows, std::uint32_t begin, std::uint32_t end, float* __restrict out) {
    const float* in[Count];
    for (std::uint32_t k = 0; k < Count; ++k) in[k] = rows[k];
    for (std::uint32_t x = begin; x < end; ++x) {
        float sum = in[0][x];
        for (std::uint32_t k = 1; k < Count; ++k) sum += in[k][x];
        out[x] = sum;
    }
}

// The offset may be negative, hence the signed index: x = 5, first = -2 and 5 taps add in[3] to
// in[7]. The caller keeps that whole range inside the input, and the output must not overlap it,
// as __restrict promises.
template <std::uint32_t Taps>
void addAlongRowOf(const float* __restrict in, std::int32_t first, std::uint32_t begin, std::uint32_t end,
                   float* __restrict out) {
    for (std::uint32_t x = begin; x < end; ++x) {
        const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(x) + first;
        float sum = in[from];
        for (std::uint32_t k = 1; k < Taps; ++k) sum += in[from + k];
        out[x] = sum;
    }
}

// The fold tests every size but at most one equals the count: 3 matches entry 2 and runs
// addRowsOf<3>.
template <std::uint32_t... Counts>
void addRowsDispatch(std::integer_sequence<std::uint32_t, Counts...>, const float* const* rows, std::uint32_t count,
                     std::uint32_t begin, std::uint32_t end, float* out) {
    ((count == Counts + 1 ? addRowsOf<Counts + 1>(rows, begin, end, out) : void()), ...);
}

template <std::uint32_t... Taps>
void addAlongRowDispatch(std::integer_sequence<std::uint32_t, Taps...>, const float* in, std::int32_t first,
                         std::uint32_t taps, std::uint32_t begin, std::uint32_t end, float* out) {
    ((taps == Taps + 1 ? addAlongRowOf<Taps + 1>(in, first, begin, end, out) : void()), ...);
}

}  // namespace

// The size is resolved once per call, so long ranges of x cost less per value than many short
// ones.
void addRows(const float* const* rows, std::uint32_t count, std::uint32_t begin, std::uint32_t end, float* out) {
    addRowsDispatch(std::make_integer_sequence<std::uint32_t, kMostSummed>{}, rows, count, begin, end, out);
}

void addAlongRow(const float* in, std::int32_t first, std::uint32_t taps, std::uint32_t begin, std::uint32_t end,
                 float* out) {
    addAlongRowDispatch(std::make_integer_sequence<std::uint32_t, kMostSummed>{}, in, first, taps, begin, end, out);
}

}  // namespace render
