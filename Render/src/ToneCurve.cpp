#include "ToneCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace render {

namespace {

// The end slope at the last knot is at least this share of the way left to
// white, per stop, where the last piece allows it.
constexpr float kLeastRollOff = 0.7f;
// Above the last knot the way left to white shrinks as exp(-rate u - kClose u^2)
// over u stops: the linear term continues the last slope, the square one
// brings even a curve whose knots end flat to within 3 % of white three
// stops later, smoothly, instead of leaving its highlights grey.
constexpr float kClose = 0.4f;

}  // namespace

ToneCurve::ToneCurve() { sample(); }

ToneCurve::ToneCurve(std::vector<ToneKnot> knots) : knots_(std::move(knots)) {
    valid_ = !knots_.empty();
    for (std::size_t i = 0; i < knots_.size() && valid_; ++i) {
        const ToneKnot& k = knots_[i];
        valid_ = std::isfinite(k.scene) && std::isfinite(k.display) && k.scene > 0.0f && k.display > 0.0f &&
                 k.display < 1.0f && (i == 0 || (k.scene > knots_[i - 1].scene && k.display > knots_[i - 1].display));
    }
    if (!valid_) {
        knots_.clear();
        sample();
        return;
    }
    // Fritsch and Carlson's slopes in log2(scene): the secants' harmonic
    // mean where both rise, zero where either is flat, which keeps every
    // piece of the cubic Hermite interpolation monotone.
    const std::size_t n = knots_.size();
    std::vector<float> secants(n > 1 ? n - 1 : 0);
    for (std::size_t i = 0; i + 1 < n; ++i)
        secants[i] = (knots_[i + 1].display - knots_[i].display) /
                     (std::log2(knots_[i + 1].scene) - std::log2(knots_[i].scene));
    slopes_.assign(n, 0.0f);
    if (n == 1) {
        // A single point: a straight line through it in log-log, the slope of the identity.
        slopes_[0] = knots_[0].display * std::numbers::ln2_v<float>;
    } else {
        slopes_[0] = secants[0];
        slopes_[n - 1] = secants[n - 2];
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const float a = secants[i - 1], b = secants[i];
            slopes_[i] = a > 0.0f && b > 0.0f ? 2.0f * a * b / (a + b) : 0.0f;
        }
    }
    // Fritsch and Carlson's box keeps a piece monotone while each end slope
    // is at most three times its secant; the end slope must also roll off
    // to white rather than stop short of it.
    const ToneKnot& last = knots_.back();
    const ToneKnot& first = knots_.front();
    slopes_[n - 1] = std::max(slopes_[n - 1], (1.0f - last.display) * kLeastRollOff);
    if (n > 1) slopes_[n - 1] = std::min(slopes_[n - 1], 3.0f * secants[n - 2]);
    // Below the first knot: display = first.display * (scene / first.scene)^p,
    // p matching the first slope, kept between a soft and a hard toe.
    const float ln2 = std::numbers::ln2_v<float>;
    slopes_[0] = std::clamp(slopes_[0], 0.5f * first.display * ln2, 2.5f * first.display * ln2);
    if (n > 1) slopes_[0] = std::min(slopes_[0], 3.0f * secants[0]);
    lowPower_ = slopes_[0] / (first.display * ln2);
    sample();
}

float ToneCurve::exact(float scene) const {
    if (!(scene > 0.0f)) return 0.0f;
    if (!valid_) return std::min(scene, 1.0f);
    const float u = std::log2(scene);
    const ToneKnot& first = knots_.front();
    const ToneKnot& last = knots_.back();
    if (scene <= first.scene) return first.display * std::exp2(lowPower_ * (u - std::log2(first.scene)));
    if (scene >= last.scene) {
        const float headroom = 1.0f - last.display;
        const float over = u - std::log2(last.scene);
        return 1.0f - headroom * std::exp(-slopes_.back() / headroom * over - kClose * over * over);
    }
    const auto after = std::upper_bound(knots_.begin(), knots_.end(), scene,
                                        [](float s, const ToneKnot& k) { return s < k.scene; });
    const std::size_t i = static_cast<std::size_t>(after - knots_.begin()) - 1;
    const float u0 = std::log2(knots_[i].scene), u1 = std::log2(knots_[i + 1].scene);
    const float h = u1 - u0, t = (u - u0) / h;
    const float t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * knots_[i].display + (t3 - 2 * t2 + t) * h * slopes_[i] +
           (-2 * t3 + 3 * t2) * knots_[i + 1].display + (t3 - t2) * h * slopes_[i + 1];
}

void ToneCurve::sample() {
    const std::uint32_t entries = ((bitsOf(kLargest) - bitsOf(kSmallest)) >> kFractionBits) + 1;
    table_.resize(entries);
    for (std::uint32_t i = 0; i < entries; ++i)
        table_[i] = std::clamp(exact(std::bit_cast<float>(bitsOf(kSmallest) + (i << kFractionBits))), 0.0f, 1.0f);
    belowSlope_ = table_[0] / kSmallest;
}

}  // namespace render
