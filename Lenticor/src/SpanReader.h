#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace lenticor::detail {

// Little-endian values from bytes in memory, read the way StdioReader reads a
// file: every value starts as zero and bytes past the end read as zeros.
class SpanReader {
public:
    explicit SpanReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    std::uint16_t readU16() {
        unsigned char bytes[2] = {};
        read(bytes, sizeof bytes);
        return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    }
    std::uint32_t readU32() {
        unsigned char bytes[4] = {};
        read(bytes, sizeof bytes);
        return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    std::int32_t readI32() { return static_cast<std::int32_t>(readU32()); }
    float readF32() { return std::bit_cast<float>(readU32()); }

    // The next `length` bytes into `bytes`; those past the end are left as they were.
    void read(unsigned char* bytes, std::size_t length) {
        const std::size_t available = length < rest_.size() ? length : rest_.size();
        if (available > 0) std::memcpy(bytes, rest_.data(), available);
        rest_ = rest_.subspan(available);
        exhausted_ = exhausted_ || available < length;
    }

    // True once a read went past the end: every later value is zero.
    bool exhausted() const { return exhausted_; }
    std::size_t remaining() const { return rest_.size(); }

private:
    std::span<const std::uint8_t> rest_;
    bool exhausted_ = false;
};

} // namespace lenticor::detail
