// Localized-string table bytes through the parser. A table it accepts must
// hold UTF-8 text only and read back the same when written out again.

#include "FuzzSupport.h"

#include <Platform/StringsFile.h>

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

// Walks the text one code point at a time. U8_NEXT moves the offset on by at least one byte, so
// the loop ends, and sets a negative code for an ill-formed sequence. Empty text passes.
bool isUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t offset = 0; offset < length;) {
        UChar32 code;
        U8_NEXT(bytes, offset, length, code);
        if (code < 0) return false;
    }
    return true;
}

// Only the quote and the backslash need escaping, as they would end the string or start an escape.
// Everything else, line breaks included, goes out as raw bytes: a"b becomes "a\"b".
void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::StringsParseResult parsed = platform::parseStringsFile(std::span(data, size));
    if (!parsed.table) {
        FUZZ_CHECK(!parsed.error.reason.empty() && parsed.error.line >= 1, "a refusal says where and why");
        return 0;
    }

    std::string written;
    // Rebuilds the table as plain UTF-8 in its entry order, whatever encoding the input had, so
    // the second parse sees one uniform form.
    for (const auto& [key, value] : parsed.table->entries) {
        FUZZ_CHECK(isUtf8(key) && isUtf8(value), "keys and values are UTF-8");
        appendQuoted(written, key);
        written += " = ";
        appendQuoted(written, value);
        written += ";\n";
    }
    const std::vector<std::uint8_t> bytes(written.begin(), written.end());
    const platform::StringsParseResult again = platform::parseStringsFile(bytes);
    // Must come before the comparison, which dereferences the table.
    FUZZ_CHECK(again.table.has_value(), again.error.reason.c_str());
    FUZZ_CHECK(again.table->entries == parsed.table->entries, "the table reads back the same");
    return 0;
}
