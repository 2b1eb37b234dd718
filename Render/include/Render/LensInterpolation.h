#pragma once
// The calibrations of a lens record interpolated at the shooting conditions.
// Only records of one model take part: the model of the lens's first record of
// that kind (as lensfun does); records of an unknown model give no correction.

#include <Render/LensModel.h>
#include <Lenticor/LTLens.h>

#include <optional>

namespace render {

// Linear in the focal length between the two nearest calibrated focal
// lengths; outside the calibrated range the nearest calibration.
std::optional<DistortionTerms> interpolateDistortion(const LTLens& lens, float focal);
std::optional<TcaTerms> interpolateTca(const LTLens& lens, float focal);

// As above in the focal length, then at each of those focal lengths linear in
// the f-number between the two nearest calibrated apertures (clamped), then
// linear in the distance likewise. A distance of 0 (unknown) takes the farthest
// calibration. An unknown aperture (0) gives no correction: vignetting depends
// too much on it to guess.
std::optional<VignettingTerms> interpolateVignetting(const LTLens& lens, float focal, float aperture,
                                                     float distance);

}  // namespace render
