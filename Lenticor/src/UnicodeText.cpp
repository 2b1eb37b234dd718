#include "UnicodeText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace lenticor::detail {

namespace {

// ICU measures text in 32-bit signed lengths.
bool fitsIcu(std::string_view text) {
    return text.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool isValidUtf8(std::string_view text) {
    if (!fitsIcu(text)) return false;
    if (isAscii(text)) return true;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 codePoint;
        U8_NEXT(bytes, offset, length, codePoint);
        if (codePoint < 0) return false;
    }
    return true;
}

bool isAscii(std::string_view text) {
    // Eight bytes at a time: names are short, but this runs for every one.
    std::uint64_t highBits = 0;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        highBits |= word;
    }
    for (; at < text.size(); ++at) highBits |= static_cast<unsigned char>(text[at]);
    return (highBits & 0x8080808080808080u) == 0;
}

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
    out.clear();
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    text.toLower(icu::Locale::getRoot());
    text.toUTF8String(out);
}

bool contains(std::string_view haystack, std::string_view needle) {
    return !needle.empty() && haystack.find(needle) != std::string_view::npos;
}

} // namespace lenticor::detail
