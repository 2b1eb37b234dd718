#pragma once
// Numbers as the programs print them: the fewest decimals that read back as
// the same value, so that 0.1f shows as 0.1 and not as 0.10000000149011612.

#include <string>

namespace common {

// The shortest decimal form of a float, as the double that prints that way
// (a JSON writer prints the shortest form of the double). Infinities and NaN
// pass through unchanged.
double shortestDecimal(float value);

// The shortest decimal text that reads back as the same double ("inf",
// "-inf" and "nan" for those).
std::string decimalText(double value);

} // namespace common
