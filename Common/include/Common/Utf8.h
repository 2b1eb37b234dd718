#pragma once

#include <string_view>

namespace common {

// Well-formed UTF-8: no overlong forms, surrogates, values above U+10FFFF or
// cut-off sequences. Text of 2 GiB or more, beyond ICU's 32-bit lengths,
// counts as not well-formed.
bool isValidUtf8(std::string_view text);

// Whether every byte is below 0x80: well-formed UTF-8 that text code may
// handle byte by byte without ICU.
bool isAscii(std::string_view text);

} // namespace common
