#include "NearestCalibrations.h"

#include <cmath>
#include <optional>
#include <vector>

namespace develop_road {

namespace {

// The calibrated values that bracket `wanted`: the largest at or below it and
// the smallest at or above it; beyond either end, the nearest end only.
struct Bracket {
    std::optional<float> below;
    std::optional<float> above;

    bool holds(float value) const { return value == below || value == above; }
};

template <typename Values>
Bracket bracketOf(const Values& values, float wanted) {
    Bracket bracket;
    for (float value : values) {
        if (!std::isfinite(value)) continue;
        if (value <= wanted && (!bracket.below || value > *bracket.below)) bracket.below = value;
        if (value >= wanted && (!bracket.above || value < *bracket.above)) bracket.above = value;
    }
    return bracket;
}

template <typename Attr>
std::vector<float> focalsOf(const std::vector<Attr>& list) {
    std::vector<float> focals;
    for (const Attr& attr : list) focals.push_back(attr.focal());
    return focals;
}

template <typename Attr>
std::optional<std::vector<Attr>> atNearestFocal(const std::optional<std::vector<Attr>>& list, float focal) {
    if (!list) return std::nullopt;
    const Bracket focals = bracketOf(focalsOf(*list), focal);
    std::vector<Attr> nearest;
    for (const Attr& attr : *list)
        if (focals.holds(attr.focal())) nearest.push_back(attr);
    if (nearest.empty()) return std::nullopt;
    return nearest;
}

std::optional<std::vector<LTLensCalibVignettingAttr>> vignettingNearest(
    const std::optional<std::vector<LTLensCalibVignettingAttr>>& list, float focal, float aperture) {
    const auto atFocal = atNearestFocal(list, focal);
    if (!atFocal || !(aperture > 0)) return atFocal;
    // Apertures are bracketed per focal length: each may be calibrated at other f-numbers.
    std::vector<LTLensCalibVignettingAttr> nearest;
    for (const auto& attr : *atFocal) {
        std::vector<float> apertures;
        for (const auto& other : *atFocal)
            if (other.focal() == attr.focal()) apertures.push_back(other.aperture());
        if (bracketOf(apertures, aperture).holds(attr.aperture())) nearest.push_back(attr);
    }
    return nearest;
}

} // namespace

LTLens withNearestCalibrations(const LTLens& lens, float focal, float aperture) {
    LTLens nearest = lens;
    nearest.setDistortionCorr(atNearestFocal(lens.distortionCorr(), focal));
    nearest.setTcaCorr(atNearestFocal(lens.tcaCorr(), focal));
    nearest.setVignettingCorr(vignettingNearest(lens.vignettingCorr(), focal, aperture));
    return nearest;
}

} // namespace develop_road
