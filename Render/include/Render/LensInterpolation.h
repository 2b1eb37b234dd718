#pragma once
// The calibrations of a lens record interpolated at the shooting conditions,
// as lensfun interpolates them. Where the record lists two calibrations of the
// same conditions (the same focal length; for vignetting the same focal
// length, aperture and distance) the later one stands in the earlier one's
// place. Only records of one model take part: the model of the lens's first
// record of that kind other than none; a model we do not know gives no
// correction.

#include <Render/Export.h>
#include <Render/LensModel.h>
#include <Lenticor/LTLens.h>

#include <array>
#include <optional>
#include <vector>

namespace render {

// On a calibrated focal length, that calibration. Between two, a cubic
// Hermite spline through the nearest calibrated focal lengths, up to two on
// each side (tangents from the neighbours, or the chord where a side has
// none), of each term times its focal length, divided by the shot's focal
// length (TCA's vr and vb, or kr and kb, are taken as they are). Outside the
// calibrated range, the nearest calibration.
RENDER_EXPORT std::optional<DistortionTerms> interpolateDistortion(const LTLens& lens, float focal);
RENDER_EXPORT std::optional<TcaTerms> interpolateTca(const LTLens& lens, float focal);

// Every calibration of the model weighted by the inverse of its distance to
// the shot to the power 3.5, distances measured in a space of the focal
// length scaled to the lens's focal range (0 to 1), 4 / f-number and
// 0.1 / distance in metres. A calibration within 0.0001 of the shot is taken
// as it is; when none lies within 1 there is no correction. An unknown
// distance (0) is taken as the farthest calibrated one; an unknown aperture (0)
// gives no correction: vignetting depends too much on it to guess.
RENDER_EXPORT std::optional<VignettingTerms> interpolateVignetting(const LTLens& lens, float focal, float aperture,
                                                                   float distance);

// A lens's vignetting calibrations made ready once for interpolating at many
// shooting conditions, as interpolateVignetting does.
class RENDER_EXPORT VignettingCalibrations {
public:
    explicit VignettingCalibrations(const LTLens& lens);
    std::optional<VignettingTerms> at(float focal, float aperture, float distance) const;

private:
    // A calibration where it lies in the space the weights are measured in.
    struct Point {
        float focal, aperture, distance;
    };
    Point pointOf(float focal, float aperture, float distance) const;

    struct Calibration {
        Point point;
        std::array<float, 3> terms;
    };
    std::vector<Calibration> calibrations_;  // of the lens's model, empty when it is not pa
    float focalLower_ = 0;                   // the lens's focal range
    float focalSpan_ = 0;
    float farthest_ = 0;                     // the farthest calibrated distance
};

}  // namespace render
