#pragma once

#include <filesystem>

namespace platform {

class View;

// Draws `root` and everything in it (backgrounds, labels, button titles,
// pictures with their clipping, corner radii and z-order) and writes the
// result as a PNG of `scale` pixels per point. False when it cannot be written.
bool writeSnapshotPNG(const View& root, const std::filesystem::path& file, double scale = 2);

} // namespace platform
