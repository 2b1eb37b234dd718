#pragma once
// The EXIF block a picture file carries: what the shot's metadata says about
// the camera, the lens and the exposure, in TIFF structure.

#include <Render/PictureOutput.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

struct ShotMetadata {
    std::optional<std::string> make, model, lensMake, lensModel;
    std::optional<std::string> dateTime;  // "YYYY:MM:DD HH:MM:SS"
    std::optional<double> exposureTime;   // s
    std::optional<double> fNumber;
    std::optional<double> isoSpeed;
    std::optional<double> focalLength;    // mm
};

// The block as PNG's eXIf chunk takes it: a byte-order mark, IFD0 (Make,
// Model, DateTime, Orientation 1 as the pixels are already upright) and the
// Exif IFD (the exposure, the lens, ExifVersion, and ColorSpace: sRGB for
// `space` sRGB, uncalibrated otherwise). JPEG's APP1 puts "Exif\0\0" before
// it. Values that are absent, not finite, out of range or not printable
// ASCII are left out. Empty when it cannot be built (out of memory).
std::vector<std::uint8_t> exifBlock(const ShotMetadata& metadata, OutputColourSpace space);

}  // namespace render
