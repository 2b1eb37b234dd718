#include <Render/LensCorrection.h>

#include <algorithm>
#include <cmath>

namespace render {
namespace {

// Bilinear sample of one channel at pixel coordinates (x, y); black beyond
// half a pixel outside the picture, the edge pixels within that half pixel.
float sample(const LinearImage& picture, double x, double y, int channel) {
    const double maxX = picture.width - 1.0, maxY = picture.height - 1.0;
    if (!(x >= -0.5 && x <= maxX + 0.5 && y >= -0.5 && y <= maxY + 0.5)) return 0.0f;
    x = std::clamp(x, 0.0, maxX);
    y = std::clamp(y, 0.0, maxY);
    const auto x0 = static_cast<std::uint32_t>(x), y0 = static_cast<std::uint32_t>(y);
    const std::uint32_t x1 = std::min(x0 + 1, picture.width - 1), y1 = std::min(y0 + 1, picture.height - 1);
    const auto fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
    const float top = picture.pixel(x0, y0)[channel] * (1 - fx) + picture.pixel(x1, y0)[channel] * fx;
    const float bottom = picture.pixel(x0, y1)[channel] * (1 - fx) + picture.pixel(x1, y1)[channel] * fx;
    return top * (1 - fy) + bottom * fy;
}

}  // namespace

void correctVignetting(LinearImage& picture, const VignettingTerms& model) {
    const LensFrame frame = LensFrame::forPicture(picture.width, picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const double dy = (y - frame.centreY) / frame.vignettingUnit;
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const double dx = (x - frame.centreX) / frame.vignettingUnit;
            const float factor = vignettingFactor(model, static_cast<float>(std::sqrt(dx * dx + dy * dy)));
            // A factor at or below 0 lies outside the model's valid range: leave the pixel be.
            if (!(factor > 0)) continue;
            float* p = picture.pixel(x, y);
            for (int c = 0; c < 3; ++c) p[c] /= factor;
        }
    }
}

LinearImage correctGeometry(const LinearImage& picture, const std::optional<DistortionTerms>& distortion,
                            const std::optional<TcaTerms>& tca) {
    const LensFrame frame = LensFrame::forPicture(picture.width, picture.height);
    const DistortionTerms geometry = distortion.value_or(DistortionTerms{});
    const TcaTerms chroma = tca.value_or(TcaTerms{});
    LinearImage corrected(picture.width, picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const double dy = (y - frame.centreY) / frame.distortionUnit;
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const double dx = (x - frame.centreX) / frame.distortionUnit;
            const auto ru = static_cast<float>(std::sqrt(dx * dx + dy * dy));
            // Green follows the geometry; red and blue are rescaled around the
            // position green was drawn at.
            const float green = distortionFactor(geometry, ru);
            const float scales[3] = {green * tcaFactor(chroma, TcaChannel::red, ru * green), green,
                                     green * tcaFactor(chroma, TcaChannel::blue, ru * green)};
            float* out = corrected.pixel(x, y);
            for (int c = 0; c < 3; ++c)
                out[c] = sample(picture, frame.centreX + dx * scales[c] * frame.distortionUnit,
                                frame.centreY + dy * scales[c] * frame.distortionUnit, c);
        }
    }
    return corrected;
}

}  // namespace render
