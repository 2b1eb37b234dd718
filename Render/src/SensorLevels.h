#pragma once
// How a raw sample becomes a white-balanced value where 1 is the sensor's white.

#include <Dravik/DVKRawDevelop.h>

#include <array>
#include <optional>
#include <string>

namespace render {

struct SensorLevels {
    std::array<float, 4> black{};  // per colour index 0..3
    std::array<float, 4> gain{};   // white balance over the white level above that black
    float clip = 1;                // where highlights stop, the same in every channel

    float value(std::uint16_t sample, unsigned colour) const {
        const float v = (static_cast<float>(sample) - black[colour]) * gain[colour];
        return v < 0 ? 0 : (v > clip ? clip : v);
    }
};

// The levels of `develop` with the multipliers `whiteBalance` (normalised so that
// green is 1), or the reason they cannot be had. A monochrome sensor takes no
// white balance.
std::optional<SensorLevels> sensorLevels(const DVKRawDevelop& develop, simd_float4 whiteBalance, bool monochrome,
                                         std::string& error);

}  // namespace render
