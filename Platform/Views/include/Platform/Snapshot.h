#pragma once

#include <Platform/Error.h>

#include <filesystem>

namespace platform {

class View;

// Draws `root` and everything in it (backgrounds, labels, button titles,
// pictures with their clipping, corner radii and z-order) and writes the
// result as a PNG of `scale` pixels per point. The file is replaced
// atomically: a failed write (a full disk, a missing directory) leaves what
// was there. False when nothing was written, with `error` (when given) naming
// the file and the reason.
bool writeSnapshotPNG(const View& root, const std::filesystem::path& file, double scale = 2, Error* error = nullptr);

} // namespace platform
