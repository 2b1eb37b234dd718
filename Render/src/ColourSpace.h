#pragma once
// Linear sRGB to 8-bit sRGB.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace render {

// The sRGB transfer curve sampled finely enough that no 8-bit code is missed,
// even on the steep dark end: entry i is the code of linear i / (size - 1).
inline constexpr std::size_t kSrgbTableSize = 65536;
const std::uint8_t* srgbTable();

// The sRGB code (0..255) of a linear value, clamped to [0, 1]; NaN gives 0.
inline std::uint8_t srgbByte(const std::uint8_t* table, float linear) {
    // std::max(0, NaN) is 0: NaN lands at 0.
    const float clamped = std::min(std::max(0.0f, linear), 1.0f);
    return table[static_cast<std::size_t>(clamped * (kSrgbTableSize - 1) + 0.5f)];
}

}  // namespace render
