#include "TextConversion.h"

#include <cstdint>
#include <cstring>

#include <unicode/utf8.h>

namespace dravik::detail {

namespace {

bool isValidUtf8(const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    const auto end = static_cast<std::int32_t>(length);
    std::int32_t offset = 0;
    while (offset < end) {
        UChar32 codePoint;
        U8_NEXT(bytes, offset, end, codePoint);
        if (codePoint < 0) return false;
    }
    return true;
}

} // namespace

std::optional<std::string> utf8Text(const char* field, std::size_t capacity) {
    const std::size_t length = strnlen(field, capacity);
    if (!isValidUtf8(field, length)) return std::nullopt;
    return std::string(field, length);
}

std::optional<std::string> hemisphereLetter(char letter) {
    if (letter == '\0') return std::string();
    return utf8Text(&letter, 1);
}

} // namespace dravik::detail
