#pragma once

#include <Common/Utf8.h>

#include <string>
#include <string_view>

namespace lenticor::detail {

// The well-formedness checks are shared with the rest of the tree. ASCII text
// is well-formed UTF-8 whose characters map to one UTF-16 unit each, is its
// own NFD, and changes case only in A-Z and a-z, which lets the text paths
// below skip ICU.
using common::isAscii;
using common::isValidUtf8;

// The Unicode default full lowercase mapping, the same in every locale.
// Ill-formed bytes become U+FFFD; text of 2 GiB or more is returned unchanged.
std::string lowercased(std::string_view utf8);
// The same into `out`, whose capacity is kept for the next call.
void lowercaseInto(std::string_view utf8, std::string& out);

// Whether `needle` occurs in `haystack` as a contiguous, case-sensitive run of
// bytes. Empty text is contained in nothing.
bool contains(std::string_view haystack, std::string_view needle);

} // namespace lenticor::detail
