#pragma once
// The picture as shot, area by area, straight from the sensor buffer: levels
// and white balance, demosaic, the camera's colours turned into linear sRGB,
// and the vignetting corrected. Nothing of the frame is held beyond the area
// asked for, so a picture of any size renders in a few bands of memory.

#include "CfaPattern.h"
#include "SensorFrame.h"
#include "SensorLevels.h"

#include <Render/LensCorrection.h>

#include <Dravik/DVKRawDevelop.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

// A rectangle of the visible area, in its own pixel coordinates.
struct Area {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Memory one thread reuses from area to area.
struct CameraScratch {
    std::vector<float> values;          // levelled samples around the area
    std::vector<std::uint8_t> colours;  // their colours, the second green as green
};

class CameraPixels {
public:
    // `develop` must describe a visible area inside its sensor frame (the
    // rendering checks that first); `sensor` must stay alive as long as this
    // object.
    CameraPixels(const DVKRawDevelop& develop, const std::uint16_t* sensor, const CfaPattern& pattern,
                 const SensorLevels& levels, std::optional<VignettingField> vignetting);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // "bilinear", "x-trans average" or "none".
    const std::string& demosaicName() const { return demosaicName_; }

    // The area in linear sRGB, 3 floats per pixel, row by row, into `out`.
    //
    // Each missing colour of a mosaic pixel is the average of that colour's
    // samples in the 3 x 3 neighbourhood, those sharing an edge with the
    // pixel weighted twice: bilinear interpolation on a Bayer pattern, the
    // same weighted average on X-Trans. Where the 3 x 3 neighbourhood lacks a
    // colour, the plain average of the 5 x 5 one, and at the picture's edges
    // the plain average of the neighbourhood cut to the picture. The second
    // green (colour 3) counts as green. Four-channel data takes channels 0 to 2 as they are; a
    // monochrome sensor gives grey.
    void render(const Area& area, std::vector<float>& out, CameraScratch& scratch) const;

private:
    // A pixel's neighbours of other colours, for pixels at least `radius`
    // from every edge: offsets from the pixel and the colour each adds to.
    struct Neighbour {
        int dy;
        int dx;
        float weight;
    };
    struct Neighbourhood {
        std::uint32_t radius = 0;  // 0: some colour is missing even in 5 x 5
        unsigned own = 0;          // the pixel's own colour, measured rather than estimated
        std::vector<Neighbour> byColour[3];  // each colour's samples, row by row
        float reciprocal[3] = {0, 0, 0};     // 1 / the sum of each colour's weights
    };

    void levelSamples(const Area& expanded, CameraScratch& scratch) const;
    void demosaicArea(const Area& area, const Area& expanded, const CameraScratch& scratch, float* out) const;
    float* bayerRow(const Area& area, const Area& expanded, const CameraScratch& scratch, std::uint32_t y,
                    float* out) const;
    void edgePixel(std::uint32_t x, std::uint32_t y, const Area& expanded, const CameraScratch& scratch,
                   float* out) const;
    void fourChannelArea(const Area& area, float* out) const;
    void toLinearSrgb(const Area& area, float* pixels) const;
    Neighbourhood neighbourhoodOf(std::uint32_t row, std::uint32_t column) const;

    SensorFrame frame_;
    CfaPattern pattern_;
    SensorLevels levels_;
    std::optional<VignettingField> vignetting_;
    simd_float3x3 matrix_{};
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool fourChannels_ = false;
    bool monochrome_ = false;
    bool bayer_ = false;  // a 2 x 2 Bayer pattern, demosaicked by bayerRow
    std::string demosaicName_;
    std::vector<Neighbourhood> neighbourhoods_;  // per pattern cell, row by row
};

}  // namespace render
