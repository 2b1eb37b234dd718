#include "NearestCalibrations.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

namespace develop_road {

namespace {

// The calibrated focal lengths a spline through them uses at `wanted`.
std::set<float> focalsTakingPart(const std::set<float>& calibrated, float wanted) {
    if (calibrated.contains(wanted)) return {wanted};
    const auto above = calibrated.upper_bound(wanted);
    const auto belowCount = std::distance(calibrated.begin(), above);
    const auto aboveCount = std::distance(above, calibrated.end());
    if (belowCount == 0) return {*above};
    if (aboveCount == 0) return {*std::prev(above)};
    return std::set<float>(std::prev(above, std::min<std::ptrdiff_t>(belowCount, 2)),
                           std::next(above, std::min<std::ptrdiff_t>(aboveCount, 2)));
}

template <typename Attr>
std::optional<std::vector<Attr>> atNearestFocals(const std::optional<std::vector<Attr>>& list, float focal) {
    if (!list) return std::nullopt;
    std::set<float> calibrated;
    for (const Attr& attr : *list)
        if (std::isfinite(attr.focal())) calibrated.insert(attr.focal());
    if (calibrated.empty()) return std::nullopt;
    const std::set<float> kept = focalsTakingPart(calibrated, focal);
    std::vector<Attr> nearest;
    for (const Attr& attr : *list)
        if (kept.contains(attr.focal())) nearest.push_back(attr);
    return nearest;
}

} // namespace

LTLens withNearestCalibrations(const LTLens& lens, float focal, float aperture) {
    LTLens nearest = lens;
    nearest.setDistortionCorr(atNearestFocals(lens.distortionCorr(), focal));
    nearest.setTcaCorr(atNearestFocals(lens.tcaCorr(), focal));
    if (!(aperture > 0) || (lens.vignettingCorr() && lens.vignettingCorr()->empty())) nearest.setVignettingCorr(std::nullopt);
    return nearest;
}

} // namespace develop_road
