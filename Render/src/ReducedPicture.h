#pragma once
// The whole frame as shot, made small by averaging blocks of the sensor's
// samples: linear sRGB, white-balanced, clipped highlights neutral. It shows
// the picture before the full rendering is made, e.g. for fitting a look to
// the camera's own preview, at a small fraction of a demosaic's cost.

#include "CfaPattern.h"
#include "SensorLevels.h"

#include <Dravik/DVKRawDevelop.h>
#include <Render/LinearImage.h>

#include <cstdint>
#include <string>

namespace render {

// The visible area reduced so that its longer side is at most `longestSide`
// pixels (and as close to it as whole blocks of the colour pattern allow).
// Each pixel is the mean of each colour's samples in its block, through the
// develop object's colour matrix; a frame too small for one block gives an
// empty picture. Not turned: row 0 is the sensor's first visible row.
LinearImage reducedPicture(const DVKRawDevelop& develop, const std::uint16_t* sensor, const CfaPattern& pattern,
                           const SensorLevels& levels, std::uint32_t longestSide, unsigned threads);

// The same from the multipliers alone, with the levels the rendering uses;
// an empty picture and `error` set when the develop object's levels or
// layout cannot be rendered.
LinearImage reducedPicture(const DVKRawDevelop& develop, const std::uint16_t* sensor, simd_float4 whiteBalance,
                           std::uint32_t longestSide, std::string& error);

}  // namespace render
