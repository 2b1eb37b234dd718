#pragma once

#include <Dravik/DVKRawDevelop.h>

#include <nlohmann/json.hpp>

#include <filesystem>

namespace develop_road {

// Writes the embedded preview to OUT/preview.jpg and its orientation companion
// to OUT/preview through the develop object, and reports what was written. A
// file this run did not replace counts as not written.
nlohmann::ordered_json writePreview(DVKRawDevelop& develop, const std::filesystem::path& outDirectory);

} // namespace develop_road
