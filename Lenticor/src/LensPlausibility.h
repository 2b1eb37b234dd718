#pragma once

#include <Lenticor/LTLens.h>

#include <optional>
#include <string>

namespace lenticor::detail {

// What makes the numbers of `lens` impossible for a real lens, in a few words
// ("minFocal is 1.7e+35, not 0 or 0.5 to 10000 mm"), or nothing when every
// focal length, aperture, distance, model code and term lies within the
// plausible limits of LTArchiveVerification.h. Names are not looked at.
std::optional<std::string> implausibleValue(const LTLens& lens);

} // namespace lenticor::detail
