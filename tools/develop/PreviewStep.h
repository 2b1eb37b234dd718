#pragma once

#include "StagedOutputs.h"

#include <Dravik/DVKRawDevelop.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace develop_road {

struct PreviewResult {
    nlohmann::ordered_json fields;  // what the step reports
    // Why the preview could not be written (the file system's reason): the
    // road stops. A raw file without a preview is no failure.
    std::optional<std::string> failure;
    // Where the preview waits for its place in OUT, when one was written: the
    // camera look is fitted to it.
    std::optional<std::string> staged;
};

// Writes the embedded preview and its orientation companion through the
// develop object into `outputs`, to become OUT/preview.jpg (OUT/preview.ppm
// or OUT/preview.pgm for a bitmap) and OUT/preview when the road's outputs
// are committed, and reports what was written or why not: a raw file without
// a preview, a companion left alone, or a write that failed (naming the
// output).
PreviewResult writePreview(DVKRawDevelop& develop, StagedOutputs& outputs);

} // namespace develop_road
