#include <LensfunImport/LensNameRanges.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

namespace lenticor::import {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A plain decimal ("18", "3.5", or "2,8" as some makers write it) starting at
// `at`; `at` moves past it.
std::optional<float> decimalAt(std::string_view text, std::size_t& at) {
    if (at >= text.size() || !isDigit(text[at])) return std::nullopt;
    std::string digits;
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end])) digits.push_back(text[end++]);
    if (end + 1 < text.size() && (text[end] == '.' || text[end] == ',') && isDigit(text[end + 1])) {
        digits.push_back('.');
        ++end;
        while (end < text.size() && isDigit(text[end])) digits.push_back(text[end++]);
    }
    float value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value) || value <= 0) return std::nullopt;
    at = end;
    return value;
}

// "A" or "A-B" at `at`; `at` moves past it.
std::optional<NumberRange> rangeAt(std::string_view text, std::size_t& at) {
    std::size_t cursor = at;
    const auto low = decimalAt(text, cursor);
    if (!low) return std::nullopt;
    NumberRange range{*low, *low};
    std::size_t afterDash = cursor + 1;
    if (cursor < text.size() && text[cursor] == '-')
        if (const auto high = decimalAt(text, afterDash)) {
            range.max = *high;
            cursor = afterDash;
        }
    at = cursor;
    return range;
}

// A number may start here: not inside another number ("3.5", "18-55") nor
// glued to a word ("x2"), though a mount prefix may precede it ("EF-S18-55mm",
// "M.40-150mm").
bool startsNumber(std::string_view text, std::size_t at) {
    if (at == 0) return true;
    const char before = text[at - 1];
    if (isDigit(before)) return false;
    if ((before == '.' || before == '-') && at >= 2 && isDigit(text[at - 2])) return false;
    return true;
}

// Letters of a word starting at `at`, lowercased ASCII.
bool wordAt(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// "+ EF 1.4x extender", "with Tiffen 0.56x converter", "+ MC-14": the name's
// numbers are those of the base lens, not of the combination.
bool namesCombination(std::string_view name) {
    if (name.find(" + ") != std::string_view::npos) return true;
    constexpr std::string_view kAddOns[] = {"extender", "converter", "adapter", "reducer", "booster", "magnifier"};
    for (std::size_t at = 0; at < name.size(); ++at)
        for (std::string_view addOn : kAddOns)
            if (wordAt(name, at, addOn)) return true;
    return false;
}

struct Found {
    NumberRange range;
    std::size_t end; // just past the match
};

// The first "18-55mm" or "50 mm" of the name.
std::optional<Found> focalFromName(std::string_view name) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (!isDigit(name[at]) || !startsNumber(name, at)) continue;
        std::size_t cursor = at;
        const auto range = rangeAt(name, cursor);
        if (!range) continue;
        if (cursor < name.size() && name[cursor] == ' ') ++cursor;
        const bool millimetres = cursor + 1 < name.size() && (name[cursor] == 'm' || name[cursor] == 'M') &&
                                 (name[cursor + 1] == 'm' || name[cursor + 1] == 'M') &&
                                 (cursor + 2 == name.size() || !isLetter(name[cursor + 2]));
        if (millimetres) return Found{*range, cursor + 2};
    }
    return std::nullopt;
}

// The first f-number from `from` on: "f/3.5-5.6" or "1:4" anywhere, and a bare
// "F2.8" only after the focal length, since before it "F707" or "F11" is more
// likely a camera's name than an aperture.
std::optional<NumberRange> apertureFromName(std::string_view name, std::optional<std::size_t> afterFocal) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        std::size_t cursor = at;
        if ((name[at] == 'f' || name[at] == 'F') && (at == 0 || !isLetter(name[at - 1]))) {
            ++cursor;
            if (cursor < name.size() && name[cursor] == '/') ++cursor;
            else if (!afterFocal || at < *afterFocal || (at > 0 && name[at - 1] == '-')) continue;
        } else if (name.substr(at, 2) == "1:" && startsNumber(name, at)) {
            cursor += 2;
        } else {
            continue;
        }
        if (const auto range = rangeAt(name, cursor)) return range;
    }
    return std::nullopt;
}

// "2.8-3.5/25-45": f-numbers before the slash, focal lengths after it.
std::optional<std::pair<NumberRange, NumberRange>> slashForm(std::string_view name) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (!isDigit(name[at]) || !startsNumber(name, at)) continue;
        std::size_t cursor = at;
        const auto aperture = rangeAt(name, cursor);
        if (!aperture || cursor >= name.size() || name[cursor] != '/') continue;
        ++cursor;
        const auto focal = rangeAt(name, cursor);
        if (!focal || (cursor < name.size() && (isLetter(name[cursor]) || isDigit(name[cursor])))) continue;
        return std::pair(*aperture, *focal);
    }
    return std::nullopt;
}

} // namespace

NameRanges rangesFromLensName(std::string_view name) {
    NameRanges ranges;
    if (namesCombination(name)) return ranges;
    const auto focal = focalFromName(name);
    if (focal) ranges.focal = focal->range;
    ranges.aperture = apertureFromName(name, focal ? std::optional(focal->end) : std::nullopt);
    if (!ranges.focal)
        if (const auto apertureAndFocal = slashForm(name)) {
            ranges.focal = apertureAndFocal->second;
            if (!ranges.aperture) ranges.aperture = apertureAndFocal->first;
        }
    return ranges;
}

} // namespace lenticor::import
