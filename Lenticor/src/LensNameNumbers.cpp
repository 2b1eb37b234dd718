/*
 * Reads focal lengths and apertures out of a lens name in one pass from left to right.
 * readLensNameNumbers moves a Cursor along the name and tries the readings that can start at each
 * place; a helper that finds nothing puts the cursor back, so another reading can be tried there.
 * The first focal length and the first aperture found are kept, and what the name does not tell
 * stays unset. A single value is stored as a range with equal ends.
 */
#include "LensNameNumbers.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

namespace lenticor::detail {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// std::tolower is undefined for negative values other than EOF, which a plain char can hold; hence
// the cast.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A reader over the name that knows where it stands.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    std::size_t position() const { return at_; }
    void moveTo(std::size_t position) { at_ = position; }
    // Gives NUL past the end, so callers can look ahead without testing the length.
    char peek(std::size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
    void skipSpaces() {
        while (!atEnd() && text_[at_] == ' ') ++at_;
    }

    // A decimal number ("18", "3.5", "140.0") at the cursor, or nothing.
    std::optional<float> number() {
        const std::size_t start = at_;
        while (!atEnd() && isDigit(text_[at_])) ++at_;
        if (at_ == start) return std::nullopt;
        // A point belongs to the number only if a digit follows: "18." reads as 18 and leaves the
        // point.
        if (peek() == '.' && isDigit(peek(1))) {
            ++at_;
            while (!atEnd() && isDigit(text_[at_])) ++at_;
        }
        // strtof needs a terminated string, which a view into the name is not, so the digits are
        // copied.
        return std::strtof(std::string(text_.substr(start, at_ - start)).c_str(), nullptr);
    }

    // A number or a range of two ("18-55", "3.5 - 5.6") at the cursor.
    std::optional<std::pair<float, float>> range() {
        const auto first = number();
        if (!first) return std::nullopt;
        const std::size_t afterFirst = at_;
        skipSpaces();
        if (peek() == '-') {
            ++at_;
            skipSpaces();
            if (const auto second = number()) return std::pair{*first, *second};
        }
        // No second number follows, so the cursor returns to just behind the first, before any
        // spaces or dash: "50 - x" reads as 50 to 50.
        at_ = afterFirst;
        return std::pair{*first, *first};
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// An aperture at the cursor: "f2.8", "f/3.5-5.6", "F 4", "1:1.4".
std::optional<std::pair<float, float>> apertureAt(Cursor& cursor) {
    const std::size_t start = cursor.position();
    if (lower(cursor.peek()) == 'f') {
        cursor.moveTo(start + 1);
        cursor.skipSpaces();
        if (cursor.peek() == '/') cursor.moveTo(cursor.position() + 1);
        cursor.skipSpaces();
    } else if (cursor.peek() == '1' && cursor.peek(1) == ':') {
        cursor.moveTo(start + 2);
    } else {
        return std::nullopt;
    }
    if (auto range = cursor.range()) return range;
    // Undoes the "f" or "1:" already passed, as in "fisheye", where no number follows.
    cursor.moveTo(start);
    return std::nullopt;
}

// After an aperture, "/" and a focal length: the Leica and Zeiss order
// ("1:2.8/18", "1:3.5-4.5 / 11-23", "2.8/50M").
void focalAfterSlash(Cursor& cursor, LensNameNumbers& numbers) {
    const std::size_t start = cursor.position();
    cursor.skipSpaces();
    if (cursor.peek() == '/') {
        cursor.moveTo(cursor.position() + 1);
        cursor.skipSpaces();
        // A focal length that is already known is not replaced; the cursor then goes back to where
        // it stood before the slash.
        if (const auto focal = cursor.range(); focal && !numbers.shortestFocal) {
            numbers.shortestFocal = focal->first;
            numbers.longestFocal = focal->second;
            return;
        }
    }
    cursor.moveTo(start);
}

void setAperture(LensNameNumbers& numbers, std::pair<float, float> aperture) {
    numbers.widestAperture = aperture.first;
    numbers.widestApertureAtLongest = aperture.second;
}

} // namespace

LensNameNumbers readLensNameNumbers(std::string_view name) {
    LensNameNumbers numbers;
    Cursor cursor(name);
    while (!cursor.atEnd()) {
        const std::size_t start = cursor.position();
        // The start of the name counts as following a space, so a number or an "f" can open it.
        const char previous = start > 0 ? name[start - 1] : ' ';
        // A number starts where the previous character is no digit ("EF24-70mm",
        // "M.17mm"); one that no "mm" or "/F" follows ("A032", "| Art 014") is
        // passed over whole.
        if (isDigit(cursor.peek()) && !isDigit(previous)) {
            // Must be tried before a plain number, or "1:1.4" would be read as the number 1.
            if (!numbers.widestAperture) {
                if (const auto aperture = apertureAt(cursor)) {  // "1:1.4"
                    setAperture(numbers, *aperture);
                    focalAfterSlash(cursor, numbers);
                    continue;
                }
            }
            if (const auto range = cursor.range()) {
                const std::size_t afterNumber = cursor.position();
                cursor.skipSpaces();
                // Spaces were skipped, so "24-70 mm" counts as well as "24-70mm".
                const bool millimetres = lower(cursor.peek()) == 'm' && lower(cursor.peek(1)) == 'm';
                const bool slashAperture = cursor.peek() == '/' && lower(cursor.peek(1)) == 'f';
                const bool slashFocal = cursor.peek() == '/' && isDigit(cursor.peek(1));
                if (!numbers.shortestFocal && (millimetres || slashAperture)) {
                    numbers.shortestFocal = range->first;
                    numbers.longestFocal = range->second;
                    // Passes "mm" whole but only the slash of "/F", so that the F can start an
                    // aperture in the next round: "18-55/F3.5" gives 18 to 55, then 3.5.
                    cursor.moveTo(millimetres ? cursor.position() + 2 : cursor.position() + 1);
                } else if (!numbers.widestAperture && !numbers.shortestFocal && slashFocal) {
                    // With neither value known, a number before a slash and a digit is the
                    // aperture: here 2.8, after which focalAfterSlash reads 50.
                    setAperture(numbers, *range);  // "2.8/50M"
                    cursor.moveTo(afterNumber);
                    focalAfterSlash(cursor, numbers);
                } else {
                    cursor.moveTo(afterNumber);
                }
                continue;
            }
        }
        // An f that follows a letter is part of a word: without this test the F of "AF 50mm" would
        // be read as an aperture of 50.
        if (!numbers.widestAperture && lower(cursor.peek()) == 'f' && !std::isalpha(static_cast<unsigned char>(previous))) {
            if (const auto aperture = apertureAt(cursor)) {
                setAperture(numbers, *aperture);
                continue;
            }
        }
        // After "mm" an aperture may follow without a space: "XF35mmF1.4".
        if (!numbers.widestAperture && lower(cursor.peek()) == 'f' && start >= 2 && lower(name[start - 1]) == 'm' &&
            lower(name[start - 2]) == 'm') {
            if (const auto aperture = apertureAt(cursor)) {
                setAperture(numbers, *aperture);
                continue;
            }
        }
        // Nothing starts here, so go on by one character. The other branches move the cursor
        // forward too, which is what ends the loop.
        cursor.moveTo(start + 1);
    }
    return numbers;
}

} // namespace lenticor::detail
