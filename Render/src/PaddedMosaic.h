#pragma once
// The mosaic around an area with every neighbour present: past the picture's
// edges, each position takes the nearest sample inside it in the same phase of
// the colour pattern, so that a demosaic method reads the same colours at the
// same offsets everywhere and needs no rules of its own for the edges.

#include "CfaPattern.h"
#include "MosaicArea.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

struct PaddedMosaic {
    std::uint32_t width = 0;   // the area's width + 2 * margin
    std::uint32_t height = 0;  // the area's height + 2 * margin
    std::uint32_t margin = 0;
    std::vector<float> values;          // row by row
    std::vector<std::uint8_t> colours;  // 0, 1 or 2 for each value

    std::size_t index(std::uint32_t x, std::uint32_t y) const { return static_cast<std::size_t>(y) * width + x; }
};

// The samples of `area` and `margin` pixels around it, from `mosaic` (which
// holds the area grown by at least `margin`, cut to the picture). The picture
// must be at least as large as the pattern's period in each direction.
void padMosaic(const MosaicArea& mosaic, const Area& area, std::uint32_t margin, const CfaPattern& pattern,
               PaddedMosaic& padded);

// The pattern's shortest period along rows (true) or columns (false): a
// Bayer pattern stored as 8 x 2 cells repeats every 2 rows.
std::uint32_t patternPeriod(const CfaPattern& pattern, bool alongRows);

}  // namespace render
