#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace platform {

// A localized-string table: `"key" = "value";` entries with `/* */` and `//`
// comments, backslash escapes (\" \\ \n \t \r \0, \uXXXX and \UXXXX UTF-16
// units, octal \NNN) and bare words for simple keys. The bytes are UTF-8 (a
// byte-order mark is skipped) or UTF-16 with a byte-order mark, or UTF-16
// without one when the first character shows it. Keys and values come back UTF-8.
struct StringsTable {
    std::map<std::string, std::string> entries;
};

struct StringsParseError {
    std::size_t line = 0;  // 1-based, in characters of the decoded text
    std::string reason;
};

struct StringsParseResult {
    std::optional<StringsTable> table;  // absent on error
    StringsParseError error;
};

StringsParseResult parseStringsFile(std::span<const std::uint8_t> bytes);

} // namespace platform
