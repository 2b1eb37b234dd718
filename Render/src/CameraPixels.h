#pragma once
// The picture as shot, area by area, straight from the sensor buffer: levels
// and white balance, clipped highlights, demosaic, the camera's colours turned
// into linear sRGB, and the vignetting corrected. Nothing of the frame is held beyond the area
// asked for, so a picture of any size renders in a few bands of memory.

#include "CfaPattern.h"
#include "DemosaicMethod.h"
#include "HighlightMethod.h"
#include "MosaicArea.h"
#include "SensorFrame.h"
#include "SensorLevels.h"

#include <Render/LensCorrection.h>

#include <Dravik/DVKRawDevelop.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

// Memory one thread reuses from area to area.
struct CameraScratch {
    std::vector<float> values;          // levelled samples around the area
    std::vector<std::uint8_t> colours;  // their colours, the second green as green
};

// How the picture as shot is made.
struct CameraPixelsMethods {
    const DemosaicMethod* demosaic = nullptr;      // required for a mosaic
    const HighlightMethod* highlights = nullptr;   // null: clipped highlights stay clipped (neutral)
    bool cameraColours = false;                    // true: stop before the colour matrix and the vignetting
};

class CameraPixels {
public:
    // `develop` must describe a visible area inside its sensor frame (the
    // rendering checks that first); `sensor` and the methods must stay alive
    // as long as this object.
    CameraPixels(const DVKRawDevelop& develop, const std::uint16_t* sensor, const CfaPattern& pattern,
                 const SensorLevels& levels, std::optional<VignettingField> vignetting,
                 const CameraPixelsMethods& methods);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // The demosaic method's name, or "none" for data that needs none.
    const std::string& demosaicName() const { return demosaicName_; }
    // How many pixels around an area render() reads.
    std::uint32_t margin() const;

    // The area in linear sRGB (or the balanced camera colours), 3 floats per
    // pixel, row by row, into `out`. The second green (colour 3) counts as
    // green. Four-channel data takes channels 0 to 2 as they are; a
    // monochrome sensor gives grey.
    void render(const Area& area, std::vector<float>& out, CameraScratch& scratch) const;

private:
    void levelSamples(const Area& expanded, CameraScratch& scratch) const;
    void fourChannelArea(const Area& area, float* out) const;
    void toLinearSrgb(const Area& area, float* pixels) const;

    SensorFrame frame_;
    CfaPattern pattern_;
    SensorLevels levels_;
    std::optional<VignettingField> vignetting_;
    CameraPixelsMethods methods_;
    simd_float3x3 matrix_{};
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool fourChannels_ = false;
    bool monochrome_ = false;
    std::string demosaicName_;
};

}  // namespace render
