#pragma once

#include "RoadReport.h"

#include <Render/Render.h>

#include <optional>
#include <string>

namespace develop_road {

struct RoadOptions {
    std::string raw;
    std::string lensArchive;
    std::string outDirectory;
    // Both or neither: a chosen white balance instead of the as-shot one.
    std::optional<float> temperature;
    std::optional<float> tint;
    unsigned threads = 0;  // for the rendering; 0: one per core
    render::PictureOutput output;
    std::string demosaic = "auto";
    render::Highlights highlights = render::Highlights::reconstruct;
    render::Look look = render::Look::camera;
    bool autoscale = true;
    bool json = false;
};

// Exit statuses, one per step that can stop the road. A missing lens archive,
// a lens not found or a file without a preview do not stop it.
enum ExitStatus : int {
    kRoadComplete = 0,
    kUnexpectedFailure = 1,  // a fault of the program itself, never a step's
    kWrongArguments = 2,
    kSetupFailed = 3,
    kUnpackFailed = 4,
    kOutputUnwritable = 5,
    kNoMultipliers = 6,
    kRenderingFailed = 7,
};

// Walks the road through the libraries' public interfaces, reporting each
// step, and returns the exit status.
int walkRoad(const RoadOptions& options, RoadReport& report);

} // namespace develop_road
