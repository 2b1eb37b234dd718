#pragma once

#include <Dravik/DVKRawDevelop.h>

#include <optional>
#include <string>

namespace develop_road {

// The temperature and tint the develop object converts to multipliers: the
// ones asked for, held to its bounds as it holds them itself (the tint only
// by the display model of four-channel data).
struct BalanceUsed {
    float temperature = 0;
    float tint = 0;
    // What was held to a bound and to which, or nothing.
    std::optional<std::string> clamped;
};

BalanceUsed balanceWithinBounds(const DVKRawDevelop& develop, float temperature, float tint);

} // namespace develop_road
