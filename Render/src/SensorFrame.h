#pragma once
// Where the visible area's samples lie in a develop object's sensor buffer.

#include <Common/RawKinds.h>

#include <Dravik/DVKRawDevelop.h>

#include <cstdint>

namespace render {

struct SensorFrame {
    bool fourChannels = false;          // four samples per pixel (rawDataType 2), else one
    std::uint64_t samplesPerPixel = 1;
    std::uint64_t stride = 0;           // samples per frame row
    const std::uint16_t* origin = nullptr;  // the visible area's first sample

    SensorFrame(const DVKRawDevelop& develop, const std::uint16_t* sensor)
        : fourChannels(develop.rawDataType() == common::kFourChannelRawData),
          samplesPerPixel(fourChannels ? 4 : 1),
          stride(develop.rawWidth() * samplesPerPixel),
          origin(sensor + develop.marginTop() * stride + develop.marginLeft() * samplesPerPixel) {}

    // Row y of the visible area.
    const std::uint16_t* row(std::uint64_t y) const { return origin + y * stride; }
};

}  // namespace render
