#pragma once
// The sensor buffer of a develop object as a white-balanced picture in the
// camera's own colours, one value per channel and pixel.

#include "CfaPattern.h"
#include "SensorLevels.h"

#include <Render/LinearImage.h>
#include <Render/Render.h>

namespace render {

// The visible area of a mosaic (rawDataType 0 or 1). Each missing colour is the
// average of that colour's samples in the 3 x 3 neighbourhood, or the 5 x 5 one
// where the smaller has none: bilinear interpolation on a Bayer pattern, a plain
// neighbourhood average on X-Trans. The second green (colour 3) counts as green.
// A monochrome sensor gives grey pixels.
LinearImage demosaic(const DVKRawDevelop& develop, const std::uint16_t* sensor, const CfaPattern& pattern,
                     const SensorLevels& levels, const Progress& progress);

// The visible area of a four-channel buffer (rawDataType 2), channels 0 to 2.
LinearImage fourChannelPicture(const DVKRawDevelop& develop, const std::uint16_t* sensor, const SensorLevels& levels);

}  // namespace render
