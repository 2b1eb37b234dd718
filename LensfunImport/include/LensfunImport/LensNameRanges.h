#pragma once

#include <optional>
#include <string_view>

namespace lenticor::import {

// A closed range of focal lengths or f-numbers; min equals max for a prime
// lens or a single f-number.
struct NumberRange {
    float min = 0;
    float max = 0;
    friend bool operator==(const NumberRange&, const NumberRange&) = default;
};

// What a lens name tells of the lens, as makers write it: "18-55mm" or "50mm"
// for the focal range, "f/3.5-5.6", "F2.8" or "1:4" for the widest aperture
// (its f-number at the short end, then at the long end), or the
// "2.8-3.5/25-45" form of some eastern European makers for both. The name of a
// lens combined with an extender, converter or adapter gives nothing: its
// numbers are the base lens's.
struct NameRanges {
    std::optional<NumberRange> focal;
    std::optional<NumberRange> aperture;
};

NameRanges rangesFromLensName(std::string_view name);

} // namespace lenticor::import
