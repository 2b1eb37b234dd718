#pragma once

#include <Lenticor/LTLens.h>

namespace develop_road {

// The lens with only the calibrations a renderer interpolates between for a
// shot: per correction kind, those at the nearest calibrated focal length at
// or below `focal` and at or above it (one of them alone when the shot lies
// outside the calibrated range or on a calibrated focal length). Vignetting is
// narrowed the same way by `aperture` within each of those focal lengths when
// the aperture is known (above 0). Order is kept; a kind left empty is absent.
LTLens withNearestCalibrations(const LTLens& lens, float focal, float aperture);

} // namespace develop_road
