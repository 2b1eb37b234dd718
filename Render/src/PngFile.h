#pragma once
// 8-bit RGB PNG files, written so that a reader never sees half a file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

// Encodes `rgb` (3 bytes per pixel, row by row) and writes it to a temporary
// file beside `path`, renamed over `path` once complete. Returns a one-line
// reason on failure, when nothing is left behind and an old file at `path`
// stays as it was.
std::optional<std::string> writePngAtomically(const std::string& path, std::uint32_t width, std::uint32_t height,
                                              const std::vector<std::uint8_t>& rgb);

}  // namespace render
