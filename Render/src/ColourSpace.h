#pragma once
// From the camera's colours to 8-bit sRGB.

#include <Render/LinearImage.h>
#include <Dravik/SimdTypes.h>

#include <cstdint>
#include <vector>

namespace render {

// Camera colours to linear sRGB: output channel c is the dot product of the
// matrix's column c with the camera channels 0 to 2.
void cameraToLinearSrgb(LinearImage& picture, const simd_float3x3& colorMatrix);

// The sRGB transfer curve of a linear value in [0, 1] (clamped), as 0..255.
std::uint8_t srgbByte(float linear);

// Every sample through srgbByte, in the picture's order.
std::vector<std::uint8_t> encodeSrgb(const LinearImage& picture);

}  // namespace render
