#include <Render/AsShotMultipliers.h>

#include <cmath>

namespace render {

namespace {

// The develop object's fixed default for four-colour cameras that give no
// red or blue: multipliers as they stand, green included.
bool isFourColourDefault(simd_float4 lanes) {
    return lanes[0] == 2.1069958f && lanes[1] == 1.04f && lanes[2] == 1.3212904f && lanes[3] == 1.04f;
}

}  // namespace

simd_float4 asShotMultipliers(simd_float4 whiteBalance) {
    const float green = whiteBalance[1];
    if (!std::isfinite(green) || !(green > 0) || isFourColourDefault(whiteBalance)) return whiteBalance;
    return simd_float4{{whiteBalance[0] * green, 1, whiteBalance[2] * green, whiteBalance[3] / green}};
}

}  // namespace render
