#pragma once
// A finished picture to a file of any format the output settings name.

#include "EncodedPicture.h"

#include <Render/PictureOutput.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace render {

// Writes `picture` as `output` says (PNG, TIFF or JPEG; the depth must be
// picture.bits) with `iccProfile` and `exif` (a TIFF-structured block, as
// exifBlock makes it) embedded when not empty, on up to `threads` threads
// where the format allows, to a temporary file beside `path` that is renamed
// over it once complete. progress(fraction) is called now and then on the
// calling thread. A one-line reason on failure, when nothing is left behind
// and an old file at `path` stays as it was; a combination no file can hold
// (a JPEG of 16 bits, a quality outside 1..100) is refused before anything is
// written.
std::optional<std::string> writePictureAtomically(const std::string& path, const EncodedPicture& picture,
                                                  const PictureOutput& output,
                                                  std::span<const std::uint8_t> iccProfile,
                                                  std::span<const std::uint8_t> exif, unsigned threads,
                                                  const std::function<void(double)>& progress = {});

}  // namespace render
