#pragma once
// lensfun's published correction models, on radii in the normalised frame of
// LensFrame. Each formula maps the undistorted (corrected) radius ru to the
// radius rd at which the lens actually drew that point.

#include <Render/Export.h>

#include <Lenticor/LTCatalogueContext.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace render {

// Model codes as the lens catalogue stores them (lensfun's enum order).
enum class DistortionModel : std::int32_t { none = 0, poly3 = 1, poly5 = 2, ptlens = 3 };
enum class TcaModel : std::int32_t { none = 0, linear = 1, poly3 = 2 };
enum class VignettingModel : std::int32_t { none = 0, pa = 1 };

// terms: poly3 {k1}, poly5 {k1, k2}, ptlens {a, b, c}.
struct DistortionTerms {
    DistortionModel model = DistortionModel::none;
    std::array<float, 5> terms{};
};

// terms: linear {kr, kb}, poly3 {vr, vb, cr, cb, br, bb}.
struct TcaTerms {
    TcaModel model = TcaModel::none;
    std::array<float, 12> terms{};
};

// terms: pa {k1, k2, k3}.
struct VignettingTerms {
    VignettingModel model = VignettingModel::none;
    std::array<float, 3> terms{};
};

// Why terms cannot be applied, in a few words ("term 1 is nan"), or nothing:
// every coefficient must be a finite number no larger in magnitude than
// LTLargestPlausibleTerm, the bound the lens catalogue's verification holds
// calibrations to. Lensfun's own coefficients stay below 30.
RENDER_EXPORT std::optional<std::string> unusableTerms(std::span<const float> terms);

// rd / ru of the distortion model (1 for none).
//   poly3  rd = ru * (1 - k1 + k1 ru^2)
//   poly5  rd = ru * (1 + k1 ru^2 + k2 ru^4)
//   ptlens rd = ru * (a ru^3 + b ru^2 + c ru + 1 - a - b - c)
inline float distortionFactor(const DistortionTerms& model, float ru) {
    const auto& k = model.terms;
    const float ru2 = ru * ru;
    switch (model.model) {
    case DistortionModel::poly3:
        return 1.0f - k[0] + k[0] * ru2;
    case DistortionModel::poly5:
        return 1.0f + k[0] * ru2 + k[1] * ru2 * ru2;
    case DistortionModel::ptlens:
        return k[0] * ru2 * ru + k[1] * ru2 + k[2] * ru + 1.0f - k[0] - k[1] - k[2];
    case DistortionModel::none:
        break;
    }
    return 1.0f;
}
inline float distortedRadius(const DistortionTerms& model, float ru) { return ru * distortionFactor(model, ru); }

enum class TcaChannel { red, blue };

// rd / ru of one channel relative to green (1 for none).
//   linear rd = ru * k
//   poly3  rd = ru * (b ru^2 + c ru + v)
inline float tcaFactor(const TcaTerms& model, TcaChannel channel, float ru) {
    const auto& k = model.terms;
    const std::size_t lane = channel == TcaChannel::red ? 0 : 1;
    switch (model.model) {
    case TcaModel::linear:
        return k[lane];
    case TcaModel::poly3: {
        const float v = k[lane], c = k[2 + lane], b = k[4 + lane];
        return b * ru * ru + c * ru + v;
    }
    case TcaModel::none:
        break;
    }
    return 1.0f;
}

// The brightness the lens left at radius r, relative to the centre:
//   pa     Cd = Cs * (1 + k1 r^2 + k2 r^4 + k3 r^6)
// The correction divides by it.
RENDER_EXPORT float vignettingFactor(const VignettingTerms& model, float r);

// Where the calibration's radii lie on a picture of width x height pixels, as
// lensfun places them. Positions are pixel centres, so the picture spans
// (width - 1) x (height - 1) between its outermost ones. The optical centre is
// the middle of that span, moved by the lens's centre offset (in units of half
// the span's shorter side). Distortion and TCA radius 1 is half the shorter
// side of the sensor the calibration was made on, vignetting radius 1 half its
// diagonal; that sensor is related to the picture by the crop factors (a ratio
// of diagonals) and the calibration's aspect ratio.
struct RENDER_EXPORT LensFrame {
    double centreX = 0;
    double centreY = 0;
    double distortionUnit = 1;  // pixels
    double vignettingUnit = 1;  // pixels

    // The calibration taken to be made on this picture's own format: radius 1
    // is half the span's shorter side, and half its diagonal for vignetting.
    static LensFrame forPicture(std::uint32_t width, std::uint32_t height);

    // The calibration made on the sensor `fit` describes (its aspect ratio 3:2
    // when unknown), the picture taken on a camera of `cameraCropFactor`.
    // When either crop factor is unknown (0) the calibration is taken to be
    // made on the picture's own format, as forPicture, moved by the centre offset.
    static LensFrame forShot(std::uint32_t width, std::uint32_t height, const LTLensFit& fit, float cameraCropFactor);
};

}  // namespace render
