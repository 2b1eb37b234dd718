#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lenticor::detail {

// The unsigned little-endian value of the `width` (at most 8) bytes at `bytes`.
inline std::uint64_t littleEndianAt(const std::uint8_t* bytes, std::size_t width) {
    std::uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes, width);
    } else {
        for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    }
    return value;
}

} // namespace lenticor::detail
