/*
 * Copies an area of a mosaic, with a margin on every side, into one buffer, filling positions
 * beyond the picture from inside it. padMosaic gets the repeat in each direction from
 * patternPeriod, and sourceOf shifts outside coordinates by whole repeats. Value and colour are
 * copied from the same source position, so they stay matched.
 */
#include "PaddedMosaic.h"

#include <algorithm>

namespace render {
namespace {

// Where picture coordinate `p` (possibly outside [0, size)) takes its sample
// from: itself inside, else the nearest inside coordinate of the same phase,
// kept within [first, last] of what is held.
std::uint32_t sourceOf(std::int64_t p, std::int64_t size, std::int64_t period, std::int64_t first, std::int64_t last) {
    // Rounds the shift up to whole periods, landing in [0, period): with period 2, p = -3 moves by
    // 4 to 1.
    if (p < 0) p += period * ((-p + period - 1) / period);
    // Lands in [size - period, size): with size 10 and period 2, p = 11 moves by 2 to 9.
    if (p >= size) p -= period * ((p - size) / period + 1);
    return static_cast<std::uint32_t>(std::clamp(p, first, last));
}

}  // namespace

std::uint32_t patternPeriod(const CfaPattern& pattern, bool alongRows) {
    const std::uint64_t length = alongRows ? pattern.rows() : pattern.columns();
    for (std::uint64_t period = 1; period < length; ++period) {
        // A period must fit the length a whole number of times; trying them in rising order makes
        // the first match the shortest.
        if (length % period != 0) continue;
        bool repeats = true;
        for (std::uint64_t r = 0; r < pattern.rows() && repeats; ++r)
            for (std::uint64_t c = 0; c < pattern.columns() && repeats; ++c)
                repeats = alongRows ? pattern.cell(r, c) == pattern.cell((r + period) % length, c)
                                    : pattern.cell(r, c) == pattern.cell(r, (c + period) % length);
        if (repeats) return static_cast<std::uint32_t>(period);
    }
    return static_cast<std::uint32_t>(length);
}

void padMosaic(const MosaicArea& mosaic, const Area& area, std::uint32_t margin, const CfaPattern& pattern,
               PaddedMosaic& padded) {
    padded.margin = margin;
    padded.width = area.width + 2 * margin;
    padded.height = area.height + 2 * margin;
    const std::size_t count = static_cast<std::size_t>(padded.width) * padded.height;
    padded.values.resize(count);
    padded.colours.resize(count);

    const Area& held = mosaic.held;
    const std::int64_t rowPeriod = patternPeriod(pattern, true), columnPeriod = patternPeriod(pattern, false);
    std::vector<std::uint32_t> columns(padded.width);
    // The source columns are the same for every row, so they are worked out once. Signed 64-bit
    // arithmetic lets area.left 0 with margin 2 start at -2; subtracting held.left turns a picture
    // coordinate into an index into the held samples.
    for (std::uint32_t x = 0; x < padded.width; ++x)
        columns[x] = sourceOf(std::int64_t{area.left} - margin + x, mosaic.pictureWidth, columnPeriod, held.left,
                              std::int64_t{held.left} + held.width - 1) -
                     held.left;
    for (std::uint32_t y = 0; y < padded.height; ++y) {
        const std::uint32_t row = sourceOf(std::int64_t{area.top} - margin + y, mosaic.pictureHeight, rowPeriod,
                                           held.top, std::int64_t{held.top} + held.height - 1) -
                                  held.top;
        const float* values = mosaic.values + static_cast<std::size_t>(row) * held.width;
        const std::uint8_t* colours = mosaic.colours + static_cast<std::size_t>(row) * held.width;
        float* outValues = padded.values.data() + static_cast<std::size_t>(y) * padded.width;
        std::uint8_t* outColours = padded.colours.data() + static_cast<std::size_t>(y) * padded.width;
        for (std::uint32_t x = 0; x < padded.width; ++x) {
            outValues[x] = values[columns[x]];
            outColours[x] = colours[columns[x]];
        }
    }
}

}  // namespace render
