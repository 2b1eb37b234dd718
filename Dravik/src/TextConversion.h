#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace dravik::detail {

// Text of a fixed-size, zero-terminated decoder field (read up to its capacity),
// or nothing when it is not valid UTF-8.
std::optional<std::string> utf8Text(const char* field, std::size_t capacity);

// A one-letter hemisphere reference as text: empty for the zero character,
// nothing for a byte that is not text on its own.
std::optional<std::string> hemisphereLetter(char letter);

} // namespace dravik::detail
