/*
 * Scores a rendered picture against a preview by registering one on the other, resampling the
 * picture onto the preview's pixel grid and averaging Lab differences where the picture has
 * values. The placement found first is used for both the full-size and the quarter-size
 * comparison. A failed registration or an empty overlap returns with ok false and an error, though
 * correlation is already filled in.
 */
#include "LookFidelityScore.h"

#include "ColourDifference.h"
#include "PreviewRegistration.h"

#include <algorithm>
#include <cmath>

namespace look_fidelity {

namespace {

// Mean CIEDE2000 over the cells where `ours` is known; -1 without any.
double meanDifference(const render::LinearImage& ours, const render::LinearImage& preview) {
    double sum = 0;
    std::size_t counted = 0;
    // Both images must have the same size, since one index walks both; samples are interleaved RGB
    // triples.
    for (std::size_t i = 0; i + 2 < ours.samples.size(); i += 3) {
        const float* p = &ours.samples[i];
        const float* q = &preview.samples[i];
        if (!std::isfinite(p[0]) || !std::isfinite(q[0])) continue;
        sum += render::ciede2000(render::labFromLinearSrgb(p[0], p[1], p[2]), render::labFromLinearSrgb(q[0], q[1], q[2]));
        ++counted;
    }
    return counted ? sum / static_cast<double>(counted) : -1;
}

}  // namespace

Fidelity fidelity(const render::LinearImage& picture, const render::LinearImage& preview) {
    Fidelity result;
    const render::PreviewRegistration registration = render::registerPreview(picture, preview);
    result.correlation = registration.placement.correlation;
    if (!registration.ok) {
        result.error = registration.error;
        return result;
    }
    const render::LinearImage ours = render::resampleOntoPreview(picture, registration.placement, preview.width,
                                                                 preview.height, preview.width, preview.height);
    double sum = 0, lightness = 0, a = 0, b = 0;
    std::size_t counted = 0;
    const std::size_t pixels = static_cast<std::size_t>(preview.width) * preview.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        const float* p = &ours.samples[i * 3];
        const float* q = &preview.samples[i * 3];
        // Pixels outside the picture are marked by a non-finite red sample; letting one in would
        // turn every sum into NaN.
        if (!std::isfinite(p[0])) continue;
        const render::Lab la = render::labFromLinearSrgb(p[0], p[1], p[2]);
        const render::Lab lb = render::labFromLinearSrgb(q[0], q[1], q[2]);
        sum += render::ciede2000(la, lb);
        // Signed, picture minus preview, so a positive mean is a lighter picture, and opposite
        // errors cancel here while they add up in the CIEDE2000 sum.
        lightness += la.L - lb.L;
        a += la.a - lb.a;
        b += la.b - lb.b;
        ++counted;
    }
    // Guards the divisions below, and also ends the run for a preview without pixels.
    if (counted == 0) {
        result.error = "the picture covers none of the preview";
        return result;
    }
    // Integer division drops the remainder, 1023 giving 255, and the floor of 1 keeps a preview
    // under 4 pixels a side from getting an empty grid.
    const std::uint32_t w = std::max(1u, preview.width / 4), h = std::max(1u, preview.height / 4);
    // The preview goes through the same resampling with a default placement, so both sides are
    // reduced alike and their cells pair up by index. The result is -1 when no coarse cell is
    // known on both sides, even though the full-size means are valid.
    result.meanDifferenceQuarter =
        meanDifference(render::resampleOntoPreview(picture, registration.placement, preview.width, preview.height, w, h),
                       render::resampleOntoPreview(preview, render::PreviewPlacement{}, preview.width, preview.height, w, h));
    result.ok = true;
    result.meanDifference = sum / static_cast<double>(counted);
    result.meanLightness = lightness / static_cast<double>(counted);
    result.meanA = a / static_cast<double>(counted);
    result.meanB = b / static_cast<double>(counted);
    result.covered = static_cast<double>(counted) / static_cast<double>(pixels);
    return result;
}

}  // namespace look_fidelity
