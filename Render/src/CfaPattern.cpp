/*
 * Reduces each kind of filter description to one small repeating table of colour indices from 0 to
 * 3, which lookups then index by remainder.
 */
#include "CfaPattern.h"

#include <Common/RawKinds.h>

namespace render {

CfaPattern::CfaPattern(const DVKRawDevelop& develop) {
    const std::uint64_t filters = develop.filters();
    // The default table of a single 0 cell stays, so lookups still work.
    if (filters == common::kNoColourFilter) {
        monochrome_ = true;
        return;
    }
    if (filters == common::kFullPatternTable) {
        // The fixed 16 x 16 table is anchored at the sensor frame's corner.
        const std::vector<std::uint8_t> table = develop.cfaData();
        rows_ = columns_ = 16;
        cells_.assign(256, 0);
        // With margins of 18 rows and 5 columns, visible cell (0, 0) takes table row 2, column 5.
        for (std::uint64_t r = 0; r < 16; ++r)
            for (std::uint64_t c = 0; c < 16; ++c)
                cells_[r * 16 + c] = table[((r + develop.marginTop()) % 16) * 16 + (c + develop.marginLeft()) % 16] & 3;
        return;
    }
    if (filters == common::kXTransPattern) {
        rows_ = columns_ = 6;
        cells_ = develop.xtransData();
        for (auto& cell : cells_) cell &= 3;
        return;
    }
    // Two bits per cell of an 8-row, 2-column pattern.
    rows_ = 8;
    columns_ = 2;
    cells_.assign(16, 0);
    // The lowest bits come first: a low byte of 0x94 gives 0, 1 in the first row and 1, 2 in the
    // second.
    for (std::uint64_t r = 0; r < 8; ++r)
        for (std::uint64_t c = 0; c < 2; ++c)
            cells_[r * 2 + c] = static_cast<std::uint8_t>((filters >> ((r * 2 + c) * 2)) & 3);
}

}  // namespace render
