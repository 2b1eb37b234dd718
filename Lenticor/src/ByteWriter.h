#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Little-endian serialisation, byte by byte, so the stored form does not
// depend on the host's byte order or struct layout.
namespace lenticor::detail {

inline void appendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void appendU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void appendI32(std::vector<std::uint8_t>& out, std::int32_t value) {
    appendU32(out, static_cast<std::uint32_t>(value));
}

inline void appendF32(std::vector<std::uint8_t>& out, float value) {
    appendU32(out, std::bit_cast<std::uint32_t>(value));
}

inline void appendBytes(std::vector<std::uint8_t>& out, std::string_view bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Exactly `count` coefficients: the list's first ones, then zeros.
inline void appendTerms(std::vector<std::uint8_t>& out, const std::optional<std::vector<float>>& terms,
                        std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        appendF32(out, terms && i < terms->size() ? (*terms)[i] : 0.0f);
}

} // namespace lenticor::detail
