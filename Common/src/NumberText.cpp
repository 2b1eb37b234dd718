/*
 * Converts floating-point values through their shortest round-trip decimals, so a float shows the
 * digits a person would write.
 */
#include <Common/NumberText.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace common {

// Widening 0.1f directly would give 0.10000000149011612; going through the text "0.1" gives the
// double 0.1.
double shortestDecimal(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buffer[32];
    // to_chars writes no terminator, so one byte is held back for it.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

std::string decimalText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace common
