#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace platform::detail {

// The bytes of a regular file (symbolic links followed); nothing for anything
// else (missing, a directory, unreadable, a path with a NUL).
std::optional<std::vector<std::uint8_t>> readRegularFile(const std::filesystem::path& path);

} // namespace platform::detail
