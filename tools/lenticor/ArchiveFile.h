#pragma once

#include <optional>
#include <string>

namespace lenticor::cli {

// Why `path` cannot be used as a lens archive ("no such file", "not a lens
// archive: ...", "damaged lens archive: ..."), or nothing when it is a whole,
// plausible archive. The library's queries read whatever they are given
// (missing bytes as zeros), so every query command verifies the whole file
// first instead of printing damage as data.
std::optional<std::string> archiveProblem(const std::string& path);

} // namespace lenticor::cli
