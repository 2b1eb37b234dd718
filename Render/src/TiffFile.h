#pragma once
// RGB TIFF files of 8 or 16 bits a sample, losslessly compressed, with the
// colour profile and the EXIF metadata, written so that a reader never sees
// half a file.

#include "EncodedPicture.h"

#include <Render/PictureOutput.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace render {

// Writes `picture` with `iccProfile` (TIFFTAG_ICCPROFILE) and the values of
// `exif` (a TIFF-structured block as exifBlock makes it): Make, Model,
// DateTime and Orientation in the image's directory, the rest in an Exif
// directory it points to. Strips are compressed on `threads` threads. To a
// temporary file beside `path`, renamed over it once complete;
// progress(fraction) now and then, on the calling thread. A one-line reason
// on failure, when nothing is left behind and an old file stays as it was.
std::optional<std::string> writeTiffAtomically(const std::string& path, const EncodedPicture& picture,
                                               std::span<const std::uint8_t> iccProfile,
                                               std::span<const std::uint8_t> exif, unsigned threads,
                                               const std::function<void(double)>& progress = {});

}  // namespace render
