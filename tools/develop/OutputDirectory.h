#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace develop_road {

// Creates `directory` (and its parents) when missing and checks that a file
// can be created in it. Returns why not, or nothing when it can.
std::optional<std::string> prepareOutputDirectory(const std::filesystem::path& directory);

} // namespace develop_road
