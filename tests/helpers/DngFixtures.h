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

// `count` distinct sample values below the white level, so that a shifted or
// transposed buffer shows.
std::vector<std::uint16_t> rampSamples(std::size_t count);

} // namespace tests::helpers
