#pragma once
// How close a rendered picture comes to the camera's preview of the same shot:
// the picture placed on the preview (any turn, scale and offset), area-
// resampled onto the preview's pixels, and the mean CIEDE2000 over them.

#include <Render/LinearImage.h>

#include <string>

namespace look_fidelity {

struct Fidelity {
    bool ok = false;
    std::string error;        // when !ok: the picture and the preview do not match
    double meanDifference = 0;  // mean CIEDE2000 over the preview's pixels the picture covers
    double meanLightness = 0;   // mean L*(ours) - L*(preview) on them
    double meanA = 0, meanB = 0;  // mean a* and b* differences: a cast
    // The same on a grid of a quarter of the preview's size a side: the look
    // alone, with less of the detail (sharpening, demosaic, noise) in it.
    double meanDifferenceQuarter = 0;
    double covered = 0;         // share of the preview's pixels the picture covers
    double correlation = 0;     // the registration's
};

Fidelity fidelity(const render::LinearImage& picture, const render::LinearImage& preview);

}  // namespace look_fidelity
