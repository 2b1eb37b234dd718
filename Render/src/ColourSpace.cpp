/*
 * Fills the table behind srgbByte once, on the first call of srgbTable, and from then on hands out
 * a pointer to the same static array, which callers must not free.
 */
#include "ColourSpace.h"

#include <array>
#include <cmath>

namespace render {
namespace {

double srgbCurve(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

}  // namespace

const std::uint8_t* srgbTable() {
    static const auto table = [] {
        std::array<std::uint8_t, kSrgbTableSize> t{};
        for (std::size_t i = 0; i < kSrgbTableSize; ++i)
            t[i] = static_cast<std::uint8_t>(std::lround(255 * srgbCurve(static_cast<double>(i) / (kSrgbTableSize - 1))));
        return t;
    }();
    return table.data();
}

}  // namespace render
