#pragma once
// Numbers given on a command line, checked the same way by every program: the
// whole text one decimal number, finite, within the type that receives it
// (1e308 is no float), with the sign the value needs. A bad value gets one
// short phrase the program prints after the option's name.

#include <optional>
#include <string>
#include <string_view>

namespace common {

enum class NumberSign {
    kAny,
    kPositive,     // above 0: temperatures, sizes, focal lengths
    kNonNegative,  // 0 or above
};

template <typename Number>
struct ParsedNumber {
    std::optional<Number> value;
    // Why there is no value, e.g. "'0' is not a positive number"; empty with one.
    std::string problem;
};

// Reads `text` whole ("12", "+1.5", "-3e2"; no spaces, no hexadecimal). The
// text quoted in a problem has its control characters escaped.
ParsedNumber<float> parseFloat(std::string_view text, NumberSign sign = NumberSign::kAny);
ParsedNumber<double> parseDouble(std::string_view text, NumberSign sign = NumberSign::kAny);

// Why a pair of bounds is inverted ("--lowest-temperature 9000 is above
// --highest-temperature 3000"), or nothing when lowest <= highest.
std::optional<std::string> invertedBoundsProblem(std::string_view lowestName, float lowest, std::string_view highestName,
                                                 float highest);

} // namespace common
