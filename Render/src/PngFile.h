#pragma once
// 8-bit RGB PNG files, compressed on several threads and written so that a
// reader never sees half a file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <Render/Render.h>

namespace render {

// Encodes `rgb` (3 bytes per pixel, row by row) as `compression` says, on
// `threads` threads, and
// writes it to a temporary file beside `path`, renamed over `path` once
// complete. progress(fraction) is called now and then on the calling thread.
// Returns a one-line reason on failure, when nothing is left behind and an old
// file at `path` stays as it was.
std::optional<std::string> writePngAtomically(const std::string& path, std::uint32_t width, std::uint32_t height,
                                              const std::vector<std::uint8_t>& rgb, PngCompression compression,
                                              unsigned threads, const std::function<void(double)>& progress = {});

}  // namespace render
