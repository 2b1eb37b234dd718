#pragma once
// How a raw sample becomes a white-balanced value where 1 is the sensor's white.

#include "CfaPattern.h"

#include <Dravik/DVKRawDevelop.h>

#include <array>
#include <optional>
#include <string>

namespace render {

struct SensorLevels {
    std::array<float, 4> black{};  // per colour index 0..3
    std::array<float, 4> gain{};   // white balance over the white level above that black
    float clip = 1;                // where highlights stop, the same in every channel
    std::array<float, 4> saturation{};  // where each colour's samples clipped in the sensor

    // The levelled sample, clipped where highlights stop.
    float value(std::uint16_t sample, unsigned colour) const {
        const float v = (static_cast<float>(sample) - black[colour]) * gain[colour];
        return v < 0 ? 0 : (v > clip ? clip : v);
    }
};

// The levels of `develop` with the multipliers `whiteBalance`, or the reason
// they cannot be had. `white` is the white level above the common black (see
// pictureWhiteLevel). The multipliers are normalised so that the smallest is
// 1: no channel is darkened, and a saturated sample is white. A monochrome
// sensor takes no white balance.
std::optional<SensorLevels> sensorLevels(const DVKRawDevelop& develop, std::uint32_t white, simd_float4 whiteBalance,
                                         bool monochrome, std::string& error);

// The white level to render with: the develop object's, or the largest sample
// of the visible area above its black when that lies between three quarters
// of it and it. Many cameras saturate below the white level their files name;
// without this their blown highlights would stay grey. Reads the visible area
// on `threads` threads.
std::uint32_t pictureWhiteLevel(const DVKRawDevelop& develop, const std::uint16_t* sensor, const CfaPattern& pattern,
                                unsigned threads);

}  // namespace render
