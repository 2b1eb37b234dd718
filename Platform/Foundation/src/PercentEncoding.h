#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// Character sets of URL parts: what may stand unescaped.
enum class URLPart { Scheme, Authority, Path, PathComponent, Query, QueryItem, Fragment };

bool isAllowed(char c, URLPart part);
// Escapes every byte not allowed in `part` as %XX (upper-case hex).
std::string percentEncode(std::string_view text, URLPart part);
// Decodes %XX escapes; nothing for a '%' without two hex digits after it.
std::optional<std::string> percentDecode(std::string_view text);
// True when every character is allowed in `part` or is part of a valid escape.
bool isValidEncoded(std::string_view text, URLPart part);

} // namespace platform::detail
