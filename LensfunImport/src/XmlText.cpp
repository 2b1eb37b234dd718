/*
 * Turns raw XML values into plain text and text into numbers. decodeXmlText copies the stretches
 * between ampersands and hands each candidate reference to decodeReference, whose three answers
 * decide whether to move past it, keep the '&' as text or give up on the whole value. finiteNumber
 * is a separate step that expects text already decoded. Nothing is shared between calls.
 */
#include "XmlText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace lenticor::import {

namespace {

constexpr std::uint32_t kLargestCodePoint = 0x10FFFF;
// Leading zeros may make a numeric reference as long as anyone likes; no
// real one comes near this.
constexpr std::size_t kLongestReference = 40;

constexpr std::array<std::pair<std::string_view, char>, 5> kNamedReferences{{
    {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'},
}};

// Picks the length by the size of `code` and puts six bits in each following byte: 0x20AC gives E2
// 82 AC. Callers keep `code` within kLargestCodePoint, since four bytes are the longest form
// written.
void appendUtf8(std::string& out, std::uint32_t code) {
    const auto byte = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | code >> 6);
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Surrogates are written like any other value and then fail the
        // UTF-8 check of whoever needs well-formed text.
        byte(0xE0 | code >> 12);
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | code >> 18);
        byte(0x80 | (code >> 12 & 0x3F));
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

int digitValue(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class Reference { NotOne, Decoded, NoCharacter };

// The reference `body` (between '&' and ';') appended to `out` when it is one.
Reference decodeReference(std::string_view body, std::string& out) {
    for (const auto& [name, character] : kNamedReferences)
        if (body == name) {
            out.push_back(character);
            return Reference::Decoded;
        }
    if (body.size() < 2 || body.front() != '#') return Reference::NotOne;
    // Only a lower-case 'x' marks hexadecimal; in "#X41" the 'X' is taken as a decimal digit,
    // fails, and the reference stays text.
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    const int base = hex ? 16 : 10;
    if (digits.empty()) return Reference::NotOne;
    std::uint32_t code = 0;
    for (const char c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0) return Reference::NotOne;
        code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        // Tested after each digit, so the next step reaches at most 0x10FFFF * 16 + 15 and cannot
        // overflow 32 bits. It also means "#x110000z" is NoCharacter, because the bad 'z' is never
        // reached.
        if (code > kLargestCodePoint) return Reference::NoCharacter;
    }
    appendUtf8(out, code);
    return Reference::Decoded;
}

} // namespace

std::optional<std::string> decodeXmlText(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    std::size_t at = 0;
    while (at < raw.size()) {
        const std::size_t amp = raw.find('&', at);
        // Without a further '&', `amp` is npos and the huge count is clamped by substr to the rest
        // of the text.
        out.append(raw.substr(at, amp - at));
        if (amp == std::string_view::npos) break;
        // References are short; a lone '&' far from any ';' is text.
        const std::size_t semicolon = raw.substr(0, amp + 1 + kLongestReference).find(';', amp + 1);
        if (semicolon != std::string_view::npos) {
            switch (decodeReference(raw.substr(amp + 1, semicolon - amp - 1), out)) {
            case Reference::Decoded:
                at = semicolon + 1;
                continue;
            case Reference::NoCharacter:
                return std::nullopt;
            case Reference::NotOne:
                break;
            }
        }
        // Only the '&' is consumed, so a reference starting inside the rejected body is still
        // found: "&&lt;" becomes "&<". Decoded output is not scanned again, so "&amp;lt;" becomes
        // "&lt;".
        out.push_back('&');
        at = amp + 1;
    }
    return out;
}

std::optional<float> finiteNumber(std::string_view decoded) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!decoded.empty() && blank(decoded.front())) decoded.remove_prefix(1);
    while (!decoded.empty() && blank(decoded.back())) decoded.remove_suffix(1);
    // from_chars takes a leading '-' but no '+'. The '+' stays in front of a '-' so that "+-5" is
    // refused rather than read as -5.
    if (decoded.size() > 1 && decoded.front() == '+' && decoded[1] != '-') decoded.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(decoded.data(), decoded.data() + decoded.size(), value);
    const auto narrowed = static_cast<float>(value);
    // Trailing characters such as the "mm" of "50mm" leave `end` short of the text's end. The
    // isfinite test also refuses "inf" and "nan", which from_chars accepts.
    if (decoded.empty() || error != std::errc() || end != decoded.data() + decoded.size() || !std::isfinite(narrowed))
        return std::nullopt;
    return narrowed;
}

} // namespace lenticor::import
