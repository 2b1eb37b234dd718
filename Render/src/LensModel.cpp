#include <Render/LensModel.h>

#include <Common/NumberText.h>
#include <Lenticor/LTArchiveVerification.h>

#include <algorithm>
#include <cmath>

namespace render {

std::optional<std::string> unusableTerms(std::span<const float> terms) {
    for (std::size_t i = 0; i < terms.size(); ++i)
        // Written so that NaN fails too.
        if (!(std::fabs(terms[i]) <= LTLargestPlausibleTerm))
            return "term " + std::to_string(i) + " is " +
                   (std::isnan(terms[i]) ? std::string("nan") : common::decimalText(common::shortestDecimal(terms[i])));
    return std::nullopt;
}

float vignettingFactor(const VignettingTerms& model, float r) {
    if (model.model != VignettingModel::pa) return 1.0f;
    const auto& k = model.terms;
    const float r2 = r * r;
    return 1.0f + r2 * (k[0] + r2 * (k[1] + r2 * k[2]));
}

namespace {

// The span between the outermost pixel centres; lensfun keeps it at least 1.
double span(std::uint32_t size) { return size >= 2 ? static_cast<double>(size) - 1 : 1.0; }

// lensfun's calibration aspect ratio when the database gives none.
constexpr double kDefaultCalibrationAspect = 1.5;

}  // namespace

LensFrame LensFrame::forPicture(std::uint32_t width, std::uint32_t height) {
    return forShot(width, height, LTLensFit{}, 0);
}

LensFrame LensFrame::forShot(std::uint32_t width, std::uint32_t height, const LTLensFit& fit, float cameraCropFactor) {
    const double spanX = span(width), spanY = span(height);
    const double shorter = std::min(spanX, spanY);
    LensFrame frame;
    frame.centreX = spanX / 2 + static_cast<double>(fit.centreX) * shorter / 2;
    frame.centreY = spanY / 2 + static_cast<double>(fit.centreY) * shorter / 2;
    const bool sensorsKnown = fit.cropFactor > 0 && cameraCropFactor > 0 && std::isfinite(fit.cropFactor) &&
                              std::isfinite(cameraCropFactor);
    if (!sensorsKnown) {
        frame.distortionUnit = shorter / 2;
        frame.vignettingUnit = std::hypot(spanX, spanY) / 2;
        return frame;
    }
    // Half diagonals over half shorter sides, of the calibration's sensor and
    // of the picture: crop factors compare diagonals, the models' radii the
    // shorter sides.
    const double calibrationAspect =
        fit.aspectRatio > 0 && std::isfinite(fit.aspectRatio) ? static_cast<double>(fit.aspectRatio) : kDefaultCalibrationAspect;
    const double calibrationDiagonal = std::hypot(calibrationAspect, 1.0);
    const double pictureDiagonal = std::hypot(std::max(spanX, spanY) / shorter, 1.0);
    // The picture's normalised radius times this is the calibration's.
    const double toCalibration =
        calibrationDiagonal / pictureDiagonal * static_cast<double>(fit.cropFactor) / static_cast<double>(cameraCropFactor);
    frame.distortionUnit = shorter / 2 / toCalibration;
    frame.vignettingUnit = frame.distortionUnit * calibrationDiagonal;
    return frame;
}

}  // namespace render
