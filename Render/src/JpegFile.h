#pragma once
// 8-bit RGB JPEG files with the colour profile and the EXIF metadata,
// written so that a reader never sees half a file.

#include "EncodedPicture.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace render {

// Writes the 8-bit `picture` at `quality` (1..100) with `exif` (a
// TIFF-structured block) in an APP1 segment and `iccProfile` in APP2
// segments. To a temporary file beside `path`, renamed over it once
// complete; progress(fraction) now and then. A one-line reason on failure,
// when nothing is left behind and an old file stays as it was.
std::optional<std::string> writeJpegAtomically(const std::string& path, const EncodedPicture& picture, int quality,
                                               std::span<const std::uint8_t> iccProfile,
                                               std::span<const std::uint8_t> exif,
                                               const std::function<void(double)>& progress = {});

}  // namespace render
