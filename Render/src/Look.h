#pragma once
// A look: how scene-linear light becomes a picture for the eye. An exposure,
// one tone curve and one saturation, applied so that hues stay put; and the
// camera's own white balance where its preview shows one that differs from
// the multipliers we were given.

#include "ToneCurve.h"

#include <cstddef>
#include <optional>

namespace render {

struct LookParameters {
    float exposure = 1.0f;  // linear gain applied before the curve
    ToneCurve curve;
    float saturation = 1.0f;  // 1 keeps the colours as the curve leaves them
    // Gains on red and blue (green stays) before everything else: the shift
    // from our white balance to the one the camera's own picture shows.
    float redBalance = 1.0f;
    float blueBalance = 1.0f;
};

// Applies a look in place to pixels in linear sRGB primaries (three floats
// each), giving display-linear values in [0, 1] (negative channels of colours
// outside sRGB stay negative; the writer clips them).
//
// The curve is applied to the brightest channel, and the other channels keep
// their ratios to it: the hue stays as the scene had it, no channel passes 1,
// and the brightest channel gets exactly what a curve per channel would give.
// As that channel nears white, the ratios ease towards 1 (saturated
// highlights fade to white as film and camera pictures do, instead of
// flattening into a clipped patch of pure colour). The saturation then moves
// each pixel towards or away from the grey of its luminance, only as far as
// keeps its channels within [0, 1]. Every step mixes a pixel with a grey, so
// none turns its hue.
class LookTransform {
public:
    explicit LookTransform(const LookParameters& parameters);

    void apply(float* rgb, std::size_t pixels) const;

    // Display level of the brightest channel above which highlights start
    // fading to white.
    static constexpr float kHighlightKnee = 0.75f;

private:
    LookParameters parameters_;
};

// The standard look: the file's exposure (`baselineExposureEv`, in stops;
// empty for files that carry none, which is every format but DNG: a DNG
// without the tag means 0) and a fixed tone curve with a gentle toe and a
// long highlight roll-off.
LookParameters standardLook(std::optional<float> baselineExposureEv);

// The stops of exposure the standard look adds for files that carry no
// baseline exposure of their own. Cameras meter so that middle grey lies
// about 2.9 stops under the sensor's clip (ISO 12232's saturation-based
// speed puts it at 12.8 % of clip); half a stop lifts that to 18 %. The
// camera looks fitted to two cameras' previews wanted +1.20 and -0.33 stops
// over this curve with no exposure, +0.44 on average.
inline constexpr float kDefaultExposureEv = 0.5f;

}  // namespace render
