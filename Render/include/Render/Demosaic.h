#pragma once
// The demosaic on its own: a develop object's picture as the camera saw it,
// white-balanced, every pixel in three colours, for measuring and comparing
// demosaic methods.

#include <Render/Export.h>
#include <Render/LinearImage.h>

#include <Dravik/DVKRawDevelop.h>

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// Every demosaic method by name ("auto" chooses the best for the sensor's
// pattern). A method made for one kind of pattern refuses the others.
RENDER_EXPORT std::vector<std::string> demosaicMethodNames();

struct DemosaicRequest {
    const DVKRawDevelop* develop = nullptr;  // set up and unpacked
    const std::uint16_t* sensor = nullptr;   // the buffer unpack() returned
    simd_float4 whiteBalance{};              // multipliers to apply, channel order 0..3
    std::string method = "auto";
    unsigned threads = 0;                    // 0: one per core
};

struct DemosaicOutcome {
    bool ok = false;
    std::string error;   // one line, when !ok
    std::string method;  // the method used
    // The visible area as shot (not turned), in the camera's own colours
    // balanced by the multipliers, where 1 is the level at which the first
    // channel clips; every channel stops there.
    LinearImage picture;
};

RENDER_EXPORT DemosaicOutcome demosaicPicture(const DemosaicRequest& request);

}  // namespace render
