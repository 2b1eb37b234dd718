#pragma once

#include <Dravik/DVKRawDevelop.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLens.h>
#include <Render/Render.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace develop_road {

struct RenderInput {
    const DVKRawDevelop* develop = nullptr;
    const std::uint16_t* sensor = nullptr;
    simd_float4 whiteBalance{};
    std::string whiteBalanceSource;  // "as shot" or "chosen"
    std::optional<LTLens> lens;
    LTLensFit fit;                // how the lens was calibrated
    float cameraCropFactor = 0;   // 0: camera unknown, the calibration's format assumed
    float focal = 0;
    float aperture = 0;
    std::string path;                   // where the picture is written
    std::optional<std::string> preview;  // the embedded preview written, for the camera look
    unsigned threads = 0;  // 0: one per core
    render::PictureOutput output;
    std::string demosaic = "auto";
    render::Highlights highlights = render::Highlights::reconstruct;
    render::Look look = render::Look::camera;
    bool autoscale = true;
};

struct RenderResult {
    bool ok = false;
    std::string error;
    nlohmann::ordered_json fields;
};

// The rendering of the unpacked sensor data into a picture file, with a progress line
// on the error stream while it works.
RenderResult renderPicture(const RenderInput& input);

} // namespace develop_road
