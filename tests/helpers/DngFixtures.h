#pragma once

#include "DngWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Base descriptions that tests adjust to the case at hand.
namespace tests::helpers {

// A 64 x 48 RGGB mosaic, 16-bit zero samples, white level 16383, from a camera
// ("Tessera" "Fixture One") the decoder has no built-in data for.
DngDescription bayerDng();

// The 6 x 6 X-Trans-like pattern that xtransDng() writes, row by row.
extern const std::vector<std::uint8_t> kXTransColours;
DngDescription xtransDng();

// bayerDng() without a CFA pattern: monochrome LinearRaw, or demosaiced
// LinearRaw with three samples per pixel.
DngDescription monochromeDng();
DngDescription linearRgbDng();

// A dark frame stored as a lossy DNG: 512 x 384 demosaiced pixels in a few
// kilobytes, a file that is small without lacking anything.
DngDescription darkLossyDng();

// A 512 x 384 Bayer DNG, 16-bit samples, of `storage`.
DngDescription largeBayerDng(RawStorage storage = RawStorage::Uncompressed16);

// Damaged files. Lossless-JPEG DNG bytes stripped of their image data: the
// file still says where the data was and how it was compressed.
std::vector<std::uint8_t> strippedLosslessDngBytes();
// `dng` (a file without a preview, whose sensor strip comes last) cut in the
// middle of that strip.
std::vector<std::uint8_t> cutInTheSensorStrip(std::vector<std::uint8_t> dng);

// `count` distinct sample values below the white level, so that a shifted or
// transposed buffer shows.
std::vector<std::uint16_t> rampSamples(std::size_t count);

} // namespace tests::helpers
