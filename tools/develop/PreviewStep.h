#pragma once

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
};

// Writes the embedded preview to OUT/preview.jpg and its orientation companion
// to OUT/preview through the develop object, and reports what was written or
// why not: a raw file without a preview, a companion left alone, or a write
// that failed.
PreviewResult writePreview(DVKRawDevelop& develop, const std::filesystem::path& outDirectory);

} // namespace develop_road
