#pragma once
// Lens corrections on a linear picture, in lensfun's order: vignetting on the
// picture as shot, then one resampling for distortion and TCA. The per-pixel
// pieces (where a corrected pixel was drawn, how much light the lens lost
// there, a bilinear sample of the picture as shot) serve both whole pictures
// and the rendering, which corrects its picture band by band.

#include <Render/Export.h>
#include <Render/LensModel.h>
#include <Render/LinearImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace render {

// Where the lens drew each channel of a corrected pixel, in pixel coordinates
// of the picture as shot: green follows the distortion; red and blue are
// rescaled by their TCA factors around the position green was drawn at.
class RENDER_EXPORT LensGeometry {
public:
    LensGeometry(const LensFrame& frame, const std::optional<DistortionTerms>& distortion,
                 const std::optional<TcaTerms>& tca);
    // The calibration taken to be made on the picture's own format.
    LensGeometry(std::uint32_t width, std::uint32_t height, const std::optional<DistortionTerms>& distortion,
                 const std::optional<TcaTerms>& tca)
        : LensGeometry(LensFrame::forPicture(width, height), distortion, tca) {}

    struct Sources {
        double x[3];  // red, green, blue
        double y[3];
    };
    Sources sourcesOf(std::uint32_t x, std::uint32_t y) const {
        const double dx = (x - frame_.centreX) * perUnit_;
        const double dy = (y - frame_.centreY) * perUnit_;
        const auto ru = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        const float green = distortionFactor(distortion_, ru);
        const float scales[3] = {green * tcaFactor(tca_, TcaChannel::red, ru * green), green,
                                 green * tcaFactor(tca_, TcaChannel::blue, ru * green)};
        Sources sources;
        for (int c = 0; c < 3; ++c) {
            sources.x[c] = frame_.centreX + dx * scales[c] * frame_.distortionUnit;
            sources.y[c] = frame_.centreY + dy * scales[c] * frame_.distortionUnit;
        }
        return sources;
    }

    // Magnifies the corrected picture by `factor` around the lens's centre
    // (above 1: a narrower field, below 1: a wider one); see autoscaleZoom.
    void zoom(double factor) { perUnit_ = 1 / (frame_.distortionUnit * factor); }

    // Without TCA every channel comes from where green was drawn.
    bool channelsApart() const { return tca_.model != TcaModel::none; }
    // Where green was drawn for every pixel of row y, as sourcesOf gives it.
    void greenSourcesOfRow(std::uint32_t y, std::uint32_t width, double* sourceX, double* sourceY) const {
        const double dy = (y - frame_.centreY) * perUnit_;
        const double dy2 = dy * dy;
        for (std::uint32_t x = 0; x < width; ++x) {
            const double dx = (x - frame_.centreX) * perUnit_;
            const float green = distortionFactor(distortion_, static_cast<float>(std::sqrt(dx * dx + dy2)));
            sourceX[x] = frame_.centreX + dx * green * frame_.distortionUnit;
            sourceY[x] = frame_.centreY + dy * green * frame_.distortionUnit;
        }
    }

private:
    LensFrame frame_;
    double perUnit_ = 1;  // 1 / frame_.distortionUnit
    DistortionTerms distortion_;
    TcaTerms tca_;
};

// The smallest zoom (see LensGeometry::zoom) at which every channel of every
// pixel on the corrected picture's border is drawn from inside the picture as
// shot: no corner of the corrected picture is left empty, and no more of the
// field than that is given up (a lens map that draws the border from well
// inside gives a zoom below 1, and more of the field, as lensfun's autoscale
// does). 1 when no zoom between 1/4 and 4 does.
RENDER_EXPORT double autoscaleZoom(const LensGeometry& geometry, std::uint32_t width, std::uint32_t height);

// The brightness the lens left at each pixel, relative to the centre; the
// correction divides by it. A factor at or below 0 lies outside the model's
// valid range: such pixels are left alone.
class RENDER_EXPORT VignettingField {
public:
    VignettingField(const LensFrame& frame, const VignettingTerms& model) : frame_(frame), model_(model) {}
    // The calibration taken to be made on the picture's own format.
    VignettingField(std::uint32_t width, std::uint32_t height, const VignettingTerms& model)
        : VignettingField(LensFrame::forPicture(width, height), model) {}
    float factorAt(std::uint32_t x, std::uint32_t y) const;

private:
    LensFrame frame_;
    VignettingTerms model_;
};

// Part of a picture held in memory: 3 floats per pixel, row by row, covering
// columns [left, left + width) and rows [top, top + height) of a picture of
// pictureWidth x pictureHeight pixels.
struct PictureWindow {
    const float* samples = nullptr;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pictureWidth = 0;
    std::uint32_t pictureHeight = 0;

    const float* pixel(std::uint32_t x, std::uint32_t y) const {
        return samples + (static_cast<std::size_t>(y - top) * width + (x - left)) * 3;
    }
};

// The pixels a bilinear sample at (x, y) reads, or nothing when (x, y) lies
// more than half a pixel outside the picture (such samples are black).
struct SampleFootprint {
    std::uint32_t x0, y0, x1, y1;
    float fx, fy;
};
inline std::optional<SampleFootprint> sampleFootprint(std::uint32_t pictureWidth, std::uint32_t pictureHeight,
                                                      double x, double y) {
    const double maxX = pictureWidth - 1.0, maxY = pictureHeight - 1.0;
    if (!(x >= -0.5 && x <= maxX + 0.5 && y >= -0.5 && y <= maxY + 0.5)) return std::nullopt;
    x = std::clamp(x, 0.0, maxX);
    y = std::clamp(y, 0.0, maxY);
    const auto x0 = static_cast<std::uint32_t>(x), y0 = static_cast<std::uint32_t>(y);
    return SampleFootprint{x0, y0, std::min(x0 + 1, pictureWidth - 1), std::min(y0 + 1, pictureHeight - 1),
                           static_cast<float>(x - x0), static_cast<float>(y - y0)};
}

// Bilinear sample of one channel; the window must hold the footprint.
inline float sampleChannel(const PictureWindow& window, const SampleFootprint& at, int channel) {
    const float top = window.pixel(at.x0, at.y0)[channel] * (1 - at.fx) + window.pixel(at.x1, at.y0)[channel] * at.fx;
    const float bottom = window.pixel(at.x0, at.y1)[channel] * (1 - at.fx) + window.pixel(at.x1, at.y1)[channel] * at.fx;
    return top * (1 - at.fy) + bottom * at.fy;
}

// Bilinear sample of all three channels at once, as sampleChannel for each.
inline void samplePixel(const PictureWindow& window, const SampleFootprint& at, float* out) {
    const float* p00 = window.pixel(at.x0, at.y0);
    const std::size_t right = static_cast<std::size_t>(at.x1 - at.x0) * 3;
    const std::size_t down = static_cast<std::size_t>(at.y1 - at.y0) * window.width * 3;
    for (int c = 0; c < 3; ++c) {
        const float top = p00[c] * (1 - at.fx) + p00[right + c] * at.fx;
        const float bottom = p00[down + c] * (1 - at.fx) + p00[down + right + c] * at.fx;
        out[c] = top * (1 - at.fy) + bottom * at.fy;
    }
}

// Whether the window holds every pixel the footprint reads.
inline bool holds(const PictureWindow& window, const SampleFootprint& at) {
    return at.x0 >= window.left && at.y0 >= window.top && at.x1 < window.left + window.width &&
           at.y1 < window.top + window.height;
}

// Divides every pixel by the vignetting factor at its position in `frame`.
RENDER_EXPORT void correctVignetting(LinearImage& picture, const VignettingTerms& model, const LensFrame& frame);
inline void correctVignetting(LinearImage& picture, const VignettingTerms& model) {
    correctVignetting(picture, model, LensFrame::forPicture(picture.width, picture.height));
}

// The corrected picture, of the same size: each output pixel takes each
// channel from where LensGeometry says it was drawn, sampled bilinearly.
// Positions outside the picture give black.
RENDER_EXPORT LinearImage correctGeometry(const LinearImage& picture,
                                          const std::optional<DistortionTerms>& distortion, const std::optional<TcaTerms>& tca, const LensFrame& frame);
inline LinearImage correctGeometry(const LinearImage& picture, const std::optional<DistortionTerms>& distortion,
                                   const std::optional<TcaTerms>& tca) {
    return correctGeometry(picture, distortion, tca, LensFrame::forPicture(picture.width, picture.height));
}

}  // namespace render
