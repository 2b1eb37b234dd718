/*
 * Puts one number into a printf-like format without calling printf, so unsuitable conversions are
 * copied and never read a missing argument.
 */
#include <Platform/StringFormat.h>

namespace platform {

// The value fills any "%1$" integer conversion and the first one without a position. With 3, "%lu
// of %d" becomes "3 of %d".
std::string formatWithCount(std::string_view format, std::uint64_t value) {
    const std::string number = std::to_string(value);
    std::string out;
    bool sequentialUsed = false;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[N$][length]conversion with an integer conversion only.
        std::size_t j = i + 1;
        std::size_t position = 0;
        std::size_t k = j;
        while (k < format.size() && format[k] >= '0' && format[k] <= '9') position = position * 10 + (format[k++] - '0');
        if (k > j && k < format.size() && format[k] == '$') {
            j = k + 1;
        } else {
            // The digits were not a position. `j` still points at them, so a width as in "%5d" is
            // no match and stays as written.
            position = 0;
        }
        // "ll" must stand before "l", or "%lld" would lose one 'l' and not be recognised.
        for (const std::string_view length : {"ll", "l", "q", "z", "j", "t", "h"}) {
            if (format.substr(j).starts_with(length)) {
                j += length.size();
                break;
            }
        }
        const bool integer = j < format.size() && std::string_view("diuU").find(format[j]) != std::string_view::npos;
        const bool takesValue = integer && (position == 1 || (position == 0 && !sequentialUsed));
        if (takesValue) {
            out += number;
            if (position == 0) sequentialUsed = true;
            i = j + 1;
        } else {
            // Copies just the '%'; the following characters then pass through as ordinary text.
            out += format[i++];  // kept as written
        }
    }
    return out;
}

} // namespace platform
