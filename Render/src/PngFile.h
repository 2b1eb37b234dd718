#pragma once
// RGB PNG files of 8 or 16 bits a sample, compressed on several threads and
// written so that a reader never sees half a file.

#include "EncodedPicture.h"

#include <Render/PictureOutput.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace render {

// Encodes `picture` as output.pngCompression says, on `threads` threads, with
// `iccProfile` in an iCCP chunk and `exif` (a TIFF-structured block) in an
// eXIf chunk when given; without a profile an sRGB picture is marked with the
// sRGB chunk instead. Writes it to a temporary file beside `path`, renamed
// over `path` once complete. progress(fraction) is called now and then on the
// calling thread. Returns a one-line reason on failure, when nothing is left
// behind and an old file at `path` stays as it was.
std::optional<std::string> writePngAtomically(const std::string& path, const EncodedPicture& picture,
                                              const PictureOutput& output, std::span<const std::uint8_t> iccProfile,
                                              std::span<const std::uint8_t> exif, unsigned threads,
                                              const std::function<void(double)>& progress = {});

}  // namespace render
