#include <Render/LensInterpolation.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace render {
namespace {

bool usable(float value) { return std::isfinite(value) && value > 0; }

template <std::size_t N>
std::array<float, N> termsOf(const std::optional<std::vector<float>>& terms) {
    std::array<float, N> result{};
    if (terms) std::copy_n(terms->begin(), std::min(N, terms->size()), result.begin());
    return result;
}

// The records in list order, a later record of the same conditions standing
// in the place of the earlier one (lensfun replaces it as it reads the lens).
// Conditions that are not numbers never match, as in lensfun.
template <class Record, class Key>
std::vector<const Record*> withoutRepeats(const std::optional<std::vector<Record>>& records, Key key) {
    if (!records) return {};
    const std::vector<Record>& list = *records;
    const auto comparable = [&](std::size_t i) {
        return std::apply([](auto... value) { return (!std::isnan(value) && ...); }, key(list[i]));
    };
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (comparable(i)) order.push_back(i);
    const auto before = [&](std::size_t a, std::size_t b) { return key(list[a]) < key(list[b]); };
    std::stable_sort(order.begin(), order.end(), before);

    std::vector<const Record*> slots(list.size(), nullptr);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!comparable(i)) slots[i] = &list[i];
    for (auto run = order.begin(); run != order.end();) {
        const auto end = std::find_if(run, order.end(), [&](std::size_t i) { return before(*run, i); });
        slots[*run] = &list[*(end - 1)];  // stable: the run is in list order
        run = end;
    }
    std::erase(slots, nullptr);
    return slots;
}

// Those of the first model other than none, with a usable focal length.
template <class Record>
std::vector<const Record*> ofFirstModel(const std::vector<const Record*>& records) {
    std::vector<const Record*> chosen;
    std::int32_t model = 0;
    for (const Record* record : records) {
        if (record->model() == 0 || !usable(record->focal())) continue;
        if (model == 0) model = record->model();
        if (record->model() == model) chosen.push_back(record);
    }
    return chosen;
}

template <class Record>
std::vector<const Record*> byFocalOfFirstModel(const std::optional<std::vector<Record>>& records) {
    return ofFirstModel(withoutRepeats(records, [](const Record& r) { return std::tuple{r.focal()}; }));
}

// The cubic Hermite segment from y1 (t = 0) to y2 (t = 1). The tangent at
// each end is half the difference of its neighbours (y2 - y0, y3 - y1), in
// units of the segment as if the calibrated focal lengths were evenly spaced,
// or the chord where the outer neighbour is missing.
double hermite(std::optional<double> y0, double y1, double y2, std::optional<double> y3, double t) {
    const double chord = y2 - y1;
    const double tangent1 = y0 ? (y2 - *y0) / 2 : chord;
    const double tangent2 = y3 ? (*y3 - y1) / 2 : chord;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y1 + (t3 - 2 * t2 + t) * tangent1 + (-2 * t3 + 3 * t2) * y2 + (t3 - t2) * tangent2;
}

// Terms of a kind calibrated by focal length alone: terms from
// `firstScaled` on are interpolated as term * focal length.
template <std::size_t N, class Record>
std::array<float, N> byFocal(const std::vector<const Record*>& records, float focal, std::size_t firstScaled) {
    for (const Record* record : records)
        if (record->focal() == focal) return termsOf<N>(record->terms());
    std::vector<const Record*> below, above;
    for (const Record* record : records) (record->focal() < focal ? below : above).push_back(record);
    const auto byFocalLength = [](const Record* a, const Record* b) { return a->focal() < b->focal(); };
    std::sort(below.begin(), below.end(), byFocalLength);  // nearest last
    std::sort(above.begin(), above.end(), byFocalLength);  // nearest first
    if (below.empty()) return termsOf<N>(above.front()->terms());
    if (above.empty()) return termsOf<N>(below.back()->terms());

    // The spline's points: the nearest calibration on each side and, where
    // there is one, the next one out.
    const std::array<const Record*, 4> points{below.size() > 1 ? below[below.size() - 2] : nullptr, below.back(),
                                              above.front(), above.size() > 1 ? above[1] : nullptr};
    std::array<std::array<float, N>, 4> terms{};
    for (std::size_t k = 0; k < points.size(); ++k)
        if (points[k] != nullptr) terms[k] = termsOf<N>(points[k]->terms());
    const double t = (static_cast<double>(focal) - points[1]->focal()) /
                     (static_cast<double>(points[2]->focal()) - points[1]->focal());

    std::array<float, N> result{};
    for (std::size_t i = 0; i < N; ++i) {
        const bool scaled = i >= firstScaled;
        const auto y = [&](std::size_t k) -> std::optional<double> {
            if (points[k] == nullptr) return std::nullopt;
            return static_cast<double>(terms[k][i]) * (scaled ? points[k]->focal() : 1.0f);
        };
        const double value = hermite(y(0), *y(1), *y(2), y(3), t);
        result[i] = static_cast<float>(scaled ? value / focal : value);
    }
    return result;
}

// The lens's focal range, to scale focal lengths for vignetting: the record's,
// or where it names none, that of its calibrations (as lensfun guesses it).
std::pair<float, float> focalRangeOf(const LTLens& lens) {
    if (usable(lens.minFocal()) && std::isfinite(lens.maxFocal()) && lens.maxFocal() >= lens.minFocal())
        return {lens.minFocal(), lens.maxFocal()};
    float lower = std::numeric_limits<float>::infinity(), upper = -std::numeric_limits<float>::infinity();
    const auto include = [&](const auto& records) {
        if (!records) return;
        for (const auto& record : *records)
            if (usable(record.focal())) {
                lower = std::min(lower, record.focal());
                upper = std::max(upper, record.focal());
            }
    };
    include(lens.distortionCorr());
    include(lens.tcaCorr());
    include(lens.vignettingCorr());
    return {lower, upper};
}

// A calibration this close to the shot is the shot's; beyond this none applies.
constexpr float kSameConditions = 0.0001f;
constexpr float kFarthestUsable = 1.0f;
}  // namespace

std::optional<DistortionTerms> interpolateDistortion(const LTLens& lens, float focal) {
    const auto records = byFocalOfFirstModel(lens.distortionCorr());
    if (records.empty() || !usable(focal)) return std::nullopt;
    const auto model = static_cast<DistortionModel>(records.front()->model());
    if (model != DistortionModel::poly3 && model != DistortionModel::poly5 && model != DistortionModel::ptlens)
        return std::nullopt;
    return DistortionTerms{model, byFocal<5>(records, focal, 0)};
}

std::optional<TcaTerms> interpolateTca(const LTLens& lens, float focal) {
    const auto records = byFocalOfFirstModel(lens.tcaCorr());
    if (records.empty() || !usable(focal)) return std::nullopt;
    const auto model = static_cast<TcaModel>(records.front()->model());
    if (model != TcaModel::linear && model != TcaModel::poly3) return std::nullopt;
    // kr, kb and vr, vb are scale factors near 1; the rest vary with the focal length.
    return TcaTerms{model, byFocal<12>(records, focal, 2)};
}

std::optional<VignettingTerms> interpolateVignetting(const LTLens& lens, float focal, float aperture,
                                                     float distance) {
    return VignettingCalibrations(lens).at(focal, aperture, distance);
}

VignettingCalibrations::VignettingCalibrations(const LTLens& lens) {
    using Record = LTLensCalibVignettingAttr;
    auto records = ofFirstModel(withoutRepeats(
        lens.vignettingCorr(), [](const Record& r) { return std::tuple{r.focal(), r.aperture(), r.distance()}; }));
    std::erase_if(records, [](const Record* r) { return !usable(r->aperture()) || !usable(r->distance()); });
    if (records.empty() || static_cast<VignettingModel>(records.front()->model()) != VignettingModel::pa) return;
    const auto [lower, upper] = focalRangeOf(lens);
    focalLower_ = lower;
    focalSpan_ = upper - lower;
    for (const Record* record : records) {
        calibrations_.push_back({pointOf(record->focal(), record->aperture(), record->distance()), termsOf<3>(record->terms())});
        farthest_ = std::max(farthest_, record->distance());
    }
}

// In single precision as lensfun computes it: the thresholds must cut where its do.
VignettingCalibrations::Point VignettingCalibrations::pointOf(float focal, float aperture, float distance) const {
    float scaledFocal = focal - focalLower_;
    if (focalSpan_ != 0) scaledFocal /= focalSpan_;
    return {scaledFocal, static_cast<float>(4.0 / aperture), static_cast<float>(0.1 / distance)};
}

std::optional<VignettingTerms> VignettingCalibrations::at(float focal, float aperture, float distance) const {
    if (calibrations_.empty() || !usable(focal) || !usable(aperture)) return std::nullopt;
    const Point shot = pointOf(focal, aperture, usable(distance) ? distance : farthest_);
    std::array<double, 3> sum{};
    double totalWeight = 0;
    float nearest = std::numeric_limits<float>::infinity();
    for (const Calibration& calibration : calibrations_) {
        const float df = calibration.point.focal - shot.focal, da = calibration.point.aperture - shot.aperture,
                    dd = calibration.point.distance - shot.distance;
        const float apart = std::sqrt(df * df + da * da + dd * dd);
        if (apart < kSameConditions) return VignettingTerms{VignettingModel::pa, calibration.terms};
        nearest = std::min(nearest, apart);
        // 1 / apart^3.5
        const double weight = 1 / (static_cast<double>(apart) * apart * apart * std::sqrt(static_cast<double>(apart)));
        for (std::size_t i = 0; i < 3; ++i) sum[i] += weight * calibration.terms[i];
        totalWeight += weight;
    }
    if (!(nearest <= kFarthestUsable) || !(totalWeight > 0)) return std::nullopt;
    VignettingTerms result{VignettingModel::pa, {}};
    for (std::size_t i = 0; i < 3; ++i) result.terms[i] = static_cast<float>(sum[i] / totalWeight);
    return result;
}

}  // namespace render
