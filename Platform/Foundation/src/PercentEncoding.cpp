/*
 * Escapes, decodes and checks URL text against the characters allowed in a given URL part. The
 * small predicates build up the sets, isAllowed() picks one by part, and the encoder and validator
 * both go through it, so they agree on what may stand bare.
 */
#include "PercentEncoding.h"

#include <cstring>

namespace platform::detail {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || std::strchr("-._~", c) != nullptr; }
bool isSubDelim(char c) { return std::strchr("!$&'()*+,;=", c) != nullptr; }
bool isPathChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool isAllowed(char c, URLPart part) {
    // Must come first: strchr also matches the terminating NUL of its set, so the predicates would
    // accept '\0'.
    if (c == '\0') return false;
    switch (part) {
    case URLPart::Scheme: return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
    case URLPart::Authority: return isPathChar(c) || c == '[' || c == ']';
    case URLPart::Path: return isPathChar(c) || c == '/';
    case URLPart::PathComponent: return isPathChar(c);
    case URLPart::Query:
    case URLPart::Fragment: return isPathChar(c) || c == '/' || c == '?';
    // A query item's name or value must not carry the characters that split
    // items ('&', '='), nor '+', which many readers take for a blank.
    case URLPart::QueryItem: return (isPathChar(c) || c == '/' || c == '?') && c != '&' && c != '=' && c != '+';
    }
    return false;
}

// Works byte by byte, so a two-byte UTF-8 character gives two escapes: C3 A9 becomes "%C3%A9". '%'
// itself is in no set and becomes "%25", so text already encoded gets escaped again.
std::string percentEncode(std::string_view text, URLPart part) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (isAllowed(c, part)) {
            out += c;
        } else {
            // Made unsigned because a negative char would give a negative index into `hex`.
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two more characters must follow: "%4" fails with 0 + 2 >= 2, while "%41" passes with 2 <
        // 3 and gives 'A'.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

bool isValidEncoded(std::string_view text, URLPart part) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return false;
            i += 2;
        } else if (!isAllowed(text[i], part)) {
            return false;
        }
    }
    return true;
}

} // namespace platform::detail
