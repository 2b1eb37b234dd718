/*
 * Corrects brightness falloff in place, pixel by pixel, and corrects geometry by resampling into a
 * new picture. Both take the lens centre and scale from a LensFrame.
 */
#include <Render/LensCorrection.h>

#include <algorithm>
#include <cmath>

namespace render {

// Absent terms become default-constructed ones. perUnit_ reads the member frame_, so the class
// must declare frame_ first.
LensGeometry::LensGeometry(const LensFrame& frame, const std::optional<DistortionTerms>& distortion,
                           const std::optional<TcaTerms>& tca)
    : frame_(frame),
      perUnit_(1 / frame_.distortionUnit),
      distortion_(distortion.value_or(DistortionTerms{})),
      tca_(tca.value_or(TcaTerms{})) {}

// The model takes the distance from the centre in vignetting units: with a unit of 1000, a pixel
// 300 across and 400 down gives 0.5.
float VignettingField::factorAt(std::uint32_t x, std::uint32_t y) const {
    const double dx = (x - frame_.centreX) / frame_.vignettingUnit;
    const double dy = (y - frame_.centreY) / frame_.vignettingUnit;
    return vignettingFactor(model_, static_cast<float>(std::sqrt(dx * dx + dy * dy)));
}

void correctVignetting(LinearImage& picture, const VignettingTerms& model, const LensFrame& frame) {
    const VignettingField field(frame, model);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const float factor = field.factorAt(x, y);
            // Written as a negation so that NaN is skipped too, along with zero and negative
            // factors; such pixels keep their values.
            if (!(factor > 0)) continue;
            float* p = picture.pixel(x, y);
            for (int c = 0; c < 3; ++c) p[c] /= factor;
        }
    }
}

LinearImage correctGeometry(const LinearImage& picture, const std::optional<DistortionTerms>& distortion,
                            const std::optional<TcaTerms>& tca, const LensFrame& frame) {
    const LensGeometry geometry(frame, distortion, tca);
    const PictureWindow whole{picture.samples.data(), 0, 0, picture.width, picture.height, picture.width, picture.height};
    // A separate picture, because a source position may lie on a pixel already written.
    LinearImage corrected(picture.width, picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const LensGeometry::Sources sources = geometry.sourcesOf(x, y);
            float* out = corrected.pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                const auto at = sampleFootprint(picture.width, picture.height, sources.x[c], sources.y[c]);
                // A channel whose source position has no footprint becomes 0, independently of the
                // other two.
                out[c] = at ? sampleChannel(whole, *at, c) : 0.0f;
            }
        }
    }
    return corrected;
}

}  // namespace render
