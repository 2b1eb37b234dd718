#pragma once

#include <string>
#include <string_view>

namespace lenticor::detail {

// Well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
// Text of 2 GiB or more, beyond ICU's lengths, counts as not well-formed.
bool isValidUtf8(std::string_view text);

// Whether every byte is below 0x80. Such text is well-formed UTF-8 whose
// characters map to one UTF-16 unit each, is its own NFD, and changes case
// only in A-Z and a-z, which lets the text paths below skip ICU.
bool isAscii(std::string_view text);

// The Unicode default full lowercase mapping, the same in every locale.
// Ill-formed bytes become U+FFFD; text of 2 GiB or more is returned unchanged.
std::string lowercased(std::string_view utf8);
// The same into `out`, whose capacity is kept for the next call.
void lowercaseInto(std::string_view utf8, std::string& out);

// Whether `needle` occurs in `haystack` as a contiguous, case-sensitive run of
// bytes. Empty text is contained in nothing.
bool contains(std::string_view haystack, std::string_view needle);

} // namespace lenticor::detail
