#include "DemosaicPlane.h"

namespace render {

void boxSum(const DemosaicPlane& plane, std::uint32_t radius, std::uint32_t inset, DemosaicPlane& sum,
            DemosaicPlane& columns, SummedRows rows) {
    const std::uint32_t w = plane.width, h = plane.height;
    sum.reset(w, h);
    const std::uint32_t reach = inset + radius;
    if (2 * reach >= w || 2 * reach >= h) return;
    // Along the columns first (from `inset` on), then along the rows.
    columns.reset(w, h);
    for (std::uint32_t y = reach; y < h - reach; ++y) {
        float* out = columns.row(y);
        for (std::uint32_t dy = 0; dy <= 2 * radius; ++dy) {
            const std::uint32_t source = y - radius + dy;
            if (rows != SummedRows::all && (source % 2 == 0) != (rows == SummedRows::even)) continue;
            const float* in = plane.row(source);
            for (std::uint32_t x = inset; x < w - inset; ++x) out[x] += in[x];
        }
    }
    for (std::uint32_t y = reach; y < h - reach; ++y) {
        const float* in = columns.row(y);
        float* out = sum.row(y);
        for (std::uint32_t dx = 0; dx <= 2 * radius; ++dx) {
            const float* shifted = in + dx - radius;
            for (std::uint32_t x = reach; x < w - reach; ++x) out[x] += shifted[x];
        }
    }
}

}  // namespace render
