#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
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

// Where the value of `tag` lies in the first directory of a little-endian
// TIFF file (the value field of its 12-byte entry, holding a value of up to
// four bytes in place); throws std::out_of_range when there is no such entry.
inline std::size_t ifd0ValueOffset(const std::vector<std::uint8_t>& bytes, std::uint16_t tag) {
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8); };
    auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16); };
    const std::size_t directory = u32(4);
    const std::size_t entries = u16(directory);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (u16(entry) == tag) return entry + 8;
    }
    throw std::out_of_range("no such tag in the first directory");
}

// The four-byte value of `tag` in the first directory.
inline std::uint32_t ifd0U32(const std::vector<std::uint8_t>& bytes, std::uint16_t tag) {
    const std::size_t at = ifd0ValueOffset(bytes, tag);
    return static_cast<std::uint32_t>(bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 |
                                      static_cast<std::uint32_t>(bytes.at(at + 3)) << 24);
}

inline void patchF32(std::vector<std::uint8_t>& bytes, std::size_t at, float value) {
    patchU32(bytes, at, std::bit_cast<std::uint32_t>(value));
}

} // namespace tests::helpers
