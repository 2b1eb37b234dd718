#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tests::helpers {

// Little-endian overwrites of bytes already in place, for damaging a file's
// bytes at a known offset; out-of-range offsets throw std::out_of_range.
inline void patchU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

inline void patchU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    patchU16(bytes, at, static_cast<std::uint16_t>(value));
    patchU16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline void patchF32(std::vector<std::uint8_t>& bytes, std::size_t at, float value) {
    patchU32(bytes, at, std::bit_cast<std::uint32_t>(value));
}

} // namespace tests::helpers
