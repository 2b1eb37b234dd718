/*
 * Lowercases UTF-8 text and searches it byte by byte. ASCII is mapped in place of a full
 * conversion, other text goes through ICU's UTF-16 strings, and text too long for ICU is copied
 * unchanged.
 */
#include "UnicodeText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

namespace lenticor::detail {

namespace {

// ICU measures text in 32-bit signed lengths.
bool fitsIcu(std::string_view text) {
    return text.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::string lowercased(std::string_view utf8) {
    std::string result;
    lowercaseInto(utf8, result);
    return result;
}

void lowercaseInto(std::string_view utf8, std::string& out) {
    if (!fitsIcu(utf8)) {
        out.assign(utf8);
        return;
    }
    if (isAscii(utf8)) {
        out.resize(utf8.size());
        std::transform(utf8.begin(), utf8.end(), out.begin(), asciiLower);
        return;
    }
    // `toUTF8String` appends, so old contents must go first. As this happens before decoding,
    // `utf8` must not view `out`.
    out.clear();
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    text.toLower(icu::Locale::getRoot());
    text.toUTF8String(out);
}

bool contains(std::string_view haystack, std::string_view needle) {
    // `find` reports an empty needle at position 0, hence the separate test.
    return !needle.empty() && haystack.find(needle) != std::string_view::npos;
}

} // namespace lenticor::detail
