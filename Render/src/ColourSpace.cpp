#include "ColourSpace.h"

#include <array>
#include <cmath>

namespace render {
namespace {

double srgbCurve(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// Fine enough that no 8-bit code is missed, even on the steep dark end.
constexpr std::size_t kTableSize = 65536;

const std::array<std::uint8_t, kTableSize>& srgbTable() {
    static const auto table = [] {
        std::array<std::uint8_t, kTableSize> t{};
        for (std::size_t i = 0; i < kTableSize; ++i)
            t[i] = static_cast<std::uint8_t>(std::lround(255 * srgbCurve(static_cast<double>(i) / (kTableSize - 1))));
        return t;
    }();
    return table;
}

}  // namespace

void cameraToLinearSrgb(LinearImage& picture, const simd_float3x3& colorMatrix) {
    for (std::size_t i = 0; i < picture.samples.size(); i += 3) {
        float* p = picture.samples.data() + i;
        const float camera[3] = {p[0], p[1], p[2]};
        for (std::size_t c = 0; c < 3; ++c)
            p[c] = colorMatrix[c][0] * camera[0] + colorMatrix[c][1] * camera[1] + colorMatrix[c][2] * camera[2];
    }
}

std::uint8_t srgbByte(float linear) {
    // NaN fails both comparisons and lands at 0.
    const float clamped = linear >= 1 ? 1.0f : (linear > 0 ? linear : 0.0f);
    return srgbTable()[static_cast<std::size_t>(clamped * (kTableSize - 1) + 0.5f)];
}

std::vector<std::uint8_t> encodeSrgb(const LinearImage& picture) {
    std::vector<std::uint8_t> bytes(picture.samples.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = srgbByte(picture.samples[i]);
    return bytes;
}

}  // namespace render
