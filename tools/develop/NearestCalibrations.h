#pragma once

#include <Lenticor/LTLens.h>

namespace develop_road {

// The lens with only the calibrations the renderer interpolates between for a
// shot, as lensfun does: for distortion and TCA those at the shot's focal
// length when it is calibrated, else at the two nearest calibrated focal
// lengths below it and the two nearest above (the spline's neighbours; beyond
// the calibrated range the nearest alone). Vignetting weighs every calibration
// of the lens, so all are kept when the aperture is known (above 0); without
// it no vignetting is corrected and none is kept. Order is kept; a kind left
// empty is absent.
LTLens withNearestCalibrations(const LTLens& lens, float focal, float aperture);

} // namespace develop_road
