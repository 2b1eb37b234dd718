/*
 * Checks text for well-formed UTF-8, with a quick pass that accepts pure ASCII before the slower
 * decoding by ICU.
 */
#include <Common/Utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include <unicode/utf8.h>

namespace common {

bool isValidUtf8(std::string_view text) {
    // U8_NEXT works with 32-bit signed offsets here, so longer text is refused before the length
    // is narrowed.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    if (isAscii(text)) return true;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 codePoint;
        // Advances offset past one sequence and yields a negative value for an ill-formed one.
        U8_NEXT(bytes, offset, length, codePoint);
        if (codePoint < 0) return false;
    }
    return true;
}

bool isAscii(std::string_view text) {
    // Eight bytes at a time: names are short, but this runs for every one.
    std::uint64_t highBits = 0;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        highBits |= word;
    }
    for (; at < text.size(); ++at) highBits |= static_cast<unsigned char>(text[at]);
    // The mask picks the top bit of each byte, so byte order does not matter; leftover bytes were
    // merged into the lowest byte and meet the same test.
    return (highBits & 0x8080808080808080u) == 0;
}

} // namespace common
