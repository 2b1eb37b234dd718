#include "Look.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// Luminance of linear sRGB (Rec. 709 primaries, D65).
constexpr float kRed = 0.2126f, kGreen = 0.7152f, kBlue = 0.0722f;

// The standard curve: display = s^c / (s^c + k^c), a sigmoid in stops whose
// toe deepens the shadows (c > 1) and whose shoulder bends towards white
// without a corner, stretched so that scene kWhite is white; past the last
// knot, a quarter stop under it, ToneCurve's roll-off takes over. The
// constants are the least-squares fit (in sRGB code values) of this form to
// the curves fitted to two cameras' own previews, each with its exposure
// free: the rms error was 0.011-0.013 of full scale against 0.026-0.043 for
// a milder first guess (c 1.35).
constexpr float kContrast = 1.6f;
constexpr float kHalfway = 0.523f;  // the scene value the sigmoid shows at half its height
constexpr float kWhite = 1.846f;    // 1.3 stops over the sensor's clip at 1, before exposure

float sigmoid(float scene) {
    const float a = std::pow(scene, kContrast);
    return a / (a + std::pow(kHalfway, kContrast));
}

ToneCurve standardCurve() {
    const float top = sigmoid(kWhite);
    std::vector<ToneKnot> knots;
    for (float stop = -12.0f; stop <= std::log2(kWhite) - 0.25f; stop += 0.5f) {
        const float scene = std::exp2(stop);
        knots.push_back({scene, sigmoid(scene) / top});
    }
    return ToneCurve(std::move(knots));
}

}  // namespace

LookTransform::LookTransform(const LookParameters& parameters) : parameters_(parameters) {}

void LookTransform::apply(float* rgb, std::size_t pixels) const {
    const float redGain = parameters_.exposure * parameters_.redBalance;
    const float greenGain = parameters_.exposure;
    const float blueGain = parameters_.exposure * parameters_.blueBalance;
    const float saturation = parameters_.saturation;
    const ToneCurve& curve = parameters_.curve;
    constexpr float kneeSpan = 1.0f / (1.0f - kHighlightKnee);
    for (std::size_t i = 0; i < pixels; ++i, rgb += 3) {
        float r = rgb[0] * redGain, g = rgb[1] * greenGain, b = rgb[2] * blueGain;
        const float brightest = std::max(r, std::max(g, b));
        if (!(brightest > 0.0f)) {  // black, negative or NaN
            rgb[0] = rgb[1] = rgb[2] = 0.0f;
            continue;
        }
        const float display = curve(brightest);
        const float scale = 1.0f / brightest;
        r *= scale;
        g *= scale;
        b *= scale;
        // Ease the ratios towards 1 over the last stretch below white, by the
        // square of how far into it the pixel is: smooth at the knee.
        const float into = std::max(0.0f, display - kHighlightKnee) * kneeSpan;
        const float fade = into * into;
        r = display * (r + fade * (1.0f - r));
        g = display * (g + fade * (1.0f - g));
        b = display * (b + fade * (1.0f - b));
        // Saturation about the luminance grey; above 1 only as far as keeps
        // every channel within [0, 1].
        const float grey = kRed * r + kGreen * g + kBlue * b;
        float amount = saturation;
        if (amount > 1.0f) {
            // Only the brightest channel can pass 1 and only the darkest 0
            // (a channel already below 0 is outside sRGB and sets no limit).
            const float top = std::max(r, std::max(g, b)), bottom = std::min(r, std::min(g, b));
            if (top - grey > 1e-6f) amount = std::min(amount, (1.0f - grey) / (top - grey));
            if (grey - bottom > 1e-6f && bottom >= 0.0f) amount = std::min(amount, grey / (grey - bottom));
            amount = std::max(amount, 1.0f);
        }
        rgb[0] = grey + amount * (r - grey);
        rgb[1] = grey + amount * (g - grey);
        rgb[2] = grey + amount * (b - grey);
    }
}

LookParameters standardLook(std::optional<float> baselineExposureEv) {
    LookParameters look;
    look.exposure = std::exp2(baselineExposureEv.value_or(kDefaultExposureEv));
    static const ToneCurve curve = standardCurve();
    look.curve = curve;
    return look;
}

}  // namespace render
