#include <Render/LensInterpolation.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {
namespace {

// Where x lies between two calibrated values: the result is
// (1 - t) * f(lower) + t * f(upper). Outside the range both ends are the
// nearest value, so the calibration there is taken unchanged.
struct Bracket {
    float lower = 0;
    float upper = 0;
    float t = 0;
};

Bracket bracket(std::vector<float> keys, float x) {
    std::sort(keys.begin(), keys.end());
    if (x <= keys.front()) return {keys.front(), keys.front(), 0};
    if (x >= keys.back()) return {keys.back(), keys.back(), 0};
    const auto upper = std::lower_bound(keys.begin(), keys.end(), x);
    if (*upper == x) return {x, x, 0};
    const float lower = *(upper - 1);
    return {lower, *upper, (x - lower) / (*upper - lower)};
}

template <std::size_t N>
std::array<float, N> termsOf(const std::optional<std::vector<float>>& terms) {
    std::array<float, N> result{};
    if (terms)
        std::copy_n(terms->begin(), std::min(N, terms->size()), result.begin());
    return result;
}

template <std::size_t N>
std::array<float, N> mix(const std::array<float, N>& a, const std::array<float, N>& b, float t) {
    // On a calibrated point the calibration itself, unchanged (an infinite
    // term stays infinite instead of turning NaN).
    if (t == 0) return a;
    std::array<float, N> result{};
    for (std::size_t i = 0; i < N; ++i) result[i] = a[i] + (b[i] - a[i]) * t;
    return result;
}

// The records of the first model other than none, with a usable focal length.
template <class Record>
std::vector<const Record*> recordsOfFirstModel(const std::optional<std::vector<Record>>& records) {
    std::vector<const Record*> chosen;
    if (!records) return chosen;
    std::int32_t model = 0;
    for (const Record& record : *records) {
        if (record.model() == 0 || !std::isfinite(record.focal()) || record.focal() <= 0) continue;
        if (model == 0) model = record.model();
        if (record.model() == model) chosen.push_back(&record);
    }
    return chosen;
}

template <class Record, class Key>
std::vector<float> keysOf(const std::vector<const Record*>& records, Key key) {
    std::vector<float> keys;
    for (const Record* record : records) keys.push_back(key(*record));
    return keys;
}

// Terms of a kind calibrated by focal length alone.
template <std::size_t N, class Record>
std::array<float, N> byFocal(const std::vector<const Record*>& records, float focal) {
    const Bracket b = bracket(keysOf(records, [](const Record& r) { return r.focal(); }), focal);
    auto at = [&](float f) {
        for (const Record* record : records)
            if (record->focal() == f) return termsOf<N>(record->terms());
        return std::array<float, N>{};
    };
    return mix(at(b.lower), at(b.upper), b.t);
}

bool usable(float value) { return std::isfinite(value) && value > 0; }

}  // namespace

std::optional<DistortionTerms> interpolateDistortion(const LTLens& lens, float focal) {
    const auto records = recordsOfFirstModel(lens.distortionCorr());
    if (records.empty() || !usable(focal)) return std::nullopt;
    const auto model = static_cast<DistortionModel>(records.front()->model());
    if (model != DistortionModel::poly3 && model != DistortionModel::poly5 && model != DistortionModel::ptlens)
        return std::nullopt;
    return DistortionTerms{model, byFocal<5>(records, focal)};
}

std::optional<TcaTerms> interpolateTca(const LTLens& lens, float focal) {
    const auto records = recordsOfFirstModel(lens.tcaCorr());
    if (records.empty() || !usable(focal)) return std::nullopt;
    const auto model = static_cast<TcaModel>(records.front()->model());
    if (model != TcaModel::linear && model != TcaModel::poly3) return std::nullopt;
    return TcaTerms{model, byFocal<12>(records, focal)};
}

std::optional<VignettingTerms> interpolateVignetting(const LTLens& lens, float focal, float aperture,
                                                     float distance) {
    using Record = LTLensCalibVignettingAttr;
    auto records = recordsOfFirstModel(lens.vignettingCorr());
    std::erase_if(records, [](const Record* r) { return !usable(r->aperture()) || !usable(r->distance()); });
    if (records.empty() || !usable(focal) || !usable(aperture)) return std::nullopt;
    if (static_cast<VignettingModel>(records.front()->model()) != VignettingModel::pa) return std::nullopt;

    auto where = [&](auto keep) {
        std::vector<const Record*> subset;
        std::copy_if(records.begin(), records.end(), std::back_inserter(subset), keep);
        return subset;
    };
    auto atDistance = [&](float f, float a) {
        const auto subset = where([&](const Record* r) { return r->focal() == f && r->aperture() == a; });
        const auto keys = keysOf(subset, [](const Record& r) { return r.distance(); });
        const float wanted = usable(distance) ? distance : *std::max_element(keys.begin(), keys.end());
        const Bracket b = bracket(keys, wanted);
        auto at = [&](float d) {
            for (const Record* r : subset)
                if (r->distance() == d) return termsOf<3>(r->terms());
            return std::array<float, 3>{};
        };
        return mix(at(b.lower), at(b.upper), b.t);
    };
    auto atAperture = [&](float f) {
        const auto subset = where([&](const Record* r) { return r->focal() == f; });
        const Bracket b = bracket(keysOf(subset, [](const Record& r) { return r.aperture(); }), aperture);
        return mix(atDistance(f, b.lower), atDistance(f, b.upper), b.t);
    };
    const Bracket b = bracket(keysOf(records, [](const Record& r) { return r.focal(); }), focal);
    return VignettingTerms{VignettingModel::pa, mix(atAperture(b.lower), atAperture(b.upper), b.t)};
}

}  // namespace render
