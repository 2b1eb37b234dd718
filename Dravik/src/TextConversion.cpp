#include "TextConversion.h"

#include <Common/Utf8.h>

#include <cstring>
#include <string_view>

namespace dravik::detail {

std::optional<std::string> utf8Text(const char* field, std::size_t capacity) {
    const std::size_t length = strnlen(field, capacity);
    if (!common::isValidUtf8(std::string_view(field, length))) return std::nullopt;
    return std::string(field, length);
}

std::optional<std::string> hemisphereLetter(char letter) {
    if (letter == '\0') return std::string();
    return utf8Text(&letter, 1);
}

} // namespace dravik::detail
