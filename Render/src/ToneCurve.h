#pragma once
// A monotone tone curve from scene-linear light (after exposure, 0 and up) to
// display-linear light in [0, 1], built from a few knots and sampled into a
// table that is read once per pixel.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

struct ToneKnot {
    float scene = 0.0f;    // > 0
    float display = 0.0f;  // in (0, 1)
};

class ToneCurve {
public:
    // The identity, clipped at 1.
    ToneCurve();

    // A smooth monotone curve through the knots (scene strictly increasing,
    // display increasing, both positive, display below 1), interpolated
    // in log2(scene) so that each stop of light gets the same care. Below the
    // first knot the curve falls to 0 as a power of the scene value (the
    // slope in log-log at the first knot); above the last it rolls off
    // towards 1, continuing the last slope and reaching white within a few
    // stops, so highlights never clip with a corner nor stay grey. Knots that break these rules give the identity (valid() false).
    explicit ToneCurve(std::vector<ToneKnot> knots);

    bool valid() const { return valid_; }
    const std::vector<ToneKnot>& knots() const { return knots_; }

    // The curve at `scene`; NaN and values at or below 0 give 0.
    float operator()(float scene) const {
        // The table's knots are the floats whose low mantissa bits are zero:
        // kStepsPerOctave of them in each octave, so a float's bits give the
        // entry and the distance to the next one without a logarithm.
        if (!(scene > kSmallest)) return scene > 0.0f ? scene * belowSlope_ : 0.0f;
        if (scene >= kLargest) return table_.back();
        const std::uint32_t offset = bitsOf(scene) - bitsOf(kSmallest);
        const std::uint32_t entry = offset >> kFractionBits;
        const float fraction = static_cast<float>(offset & kFractionMask) * (1.0f / (1u << kFractionBits));
        return table_[entry] + fraction * (table_[entry + 1] - table_[entry]);
    }

    // The smooth curve itself, without the table (for building and checking).
    float exact(float scene) const;

    // The smallest scene value and the largest the table spans; beyond that
    // the curve's value at kLargest holds.
    static constexpr float kSmallest = 1.0f / 65536.0f;
    static constexpr float kLargest = 256.0f;

private:
    static constexpr unsigned kStepBits = 6;  // 64 steps an octave: under 0.2 % of error in the roll-off
    static constexpr unsigned kFractionBits = 23 - kStepBits;
    static constexpr std::uint32_t kFractionMask = (1u << kFractionBits) - 1;
    static std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

    void sample();

    std::vector<ToneKnot> knots_;
    std::vector<float> slopes_;  // d display / d log2(scene) at each knot
    float lowPower_ = 1.0f;      // display ~ scene^lowPower_ below the first knot
    bool valid_ = false;
    std::vector<float> table_;
    float belowSlope_ = 1.0f;    // display / scene below kSmallest
};

}  // namespace render
