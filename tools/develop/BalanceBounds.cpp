/*
 * Works out which temperature and tint the develop object's conversion really uses, so that a
 * report can show them instead of the ones asked for. balanceWithinBounds reads the bounds from
 * the object and sends the values through held, which adds a sentence to the shared clamped text
 * when one moves.
 */
#include "BalanceBounds.h"

#include <Common/NumberText.h>
#include <Common/RawKinds.h>

namespace develop_road {

namespace {

std::string number(float value) { return common::decimalText(common::shortestDecimal(value)); }

// `value` held to [lowest, highest] the way the conversions do (the lowest
// bound first); says so in `clamped` when it moved. NaN stays NaN.
float held(float value, float lowest, float highest, const std::string& what, const std::string& unit,
           std::optional<std::string>& clamped) {
    float used = value;
    const char* bound = nullptr;
    // Comparisons with NaN are false, so it passes both tests and no bound is named.
    if (lowest > used) {
        used = lowest;
        bound = "lowest";
    }
    if (used > highest) {
        used = highest;
        bound = "highest";
    }
    if (bound) {
        const std::string sentence = what + " " + number(value) + unit + " held to the develop object's " + bound +
                                     ", " + number(used) + unit;
        // When both values move, the temperature's sentence comes first and the tint's follows
        // after "; ".
        clamped = clamped ? *clamped + "; " + sentence : sentence;
    }
    return used;
}

} // namespace

BalanceUsed balanceWithinBounds(const DVKRawDevelop& develop, float temperature, float tint) {
    BalanceUsed used;
    used.temperature = held(temperature, develop.lowestTemperature(), develop.highestTemperature(), "temperature",
                            " K", used.clamped);
    used.tint = develop.rawDataType() == common::kFourChannelRawData
                    ? held(tint, develop.lowestTint(), develop.highestTint(), "tint", "", used.clamped)
                    : tint;
    return used;
}

} // namespace develop_road
