#pragma once

namespace dravik::detail {

// Rounds to single precision where a result is defined by that rounding.
// GCC 12 at -O2 may pair two double -> float -> double round trips into one
// vector operation and drop the rounding altogether; passing the value through
// a volatile float keeps every rounding.
inline float roundToSingle(double value) {
    volatile float single = static_cast<float>(value);
    return single;
}

} // namespace dravik::detail
