#include <Render/AsShotMultipliers.h>

#include <cmath>

namespace render {

simd_float4 asShotMultipliers(simd_float4 whiteBalance) {
    const float green = whiteBalance[1];
    if (!std::isfinite(green) || !(green > 0)) return whiteBalance;
    return simd_float4{{whiteBalance[0] * green, 1, whiteBalance[2] * green, whiteBalance[3] / green}};
}

}  // namespace render
