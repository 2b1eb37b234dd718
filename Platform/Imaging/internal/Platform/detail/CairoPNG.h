#pragma once

#include <Platform/Error.h>

#include <cairo.h>

#include <filesystem>

namespace platform::detail {

// Encodes `surface` as a PNG in memory and puts it at `file` through the one
// atomic writer: a reader sees the old file or the whole new one, and a failed
// write (a full disk, a missing directory) leaves the old file as it was.
// False with `error` (when given) naming the file and the reason.
bool writeSurfacePNG(cairo_surface_t* surface, const std::filesystem::path& file, Error* error);

// Sets `error` (when given) for a picture that could not be drawn; always false.
bool failToDraw(Error* error, const std::string& reason);

} // namespace platform::detail
