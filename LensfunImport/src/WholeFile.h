#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lenticor::import {

// Reads the regular file `file` whole into `text`. Looked at before it is
// opened, and opened without blocking, so that a FIFO or device named like a
// database file is refused ("not a regular file") instead of waited on. On
// failure, why in a few words, with `text` left empty.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::string& text);

} // namespace lenticor::import
