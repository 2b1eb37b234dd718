#include "Orientation.h"

namespace render {

Orientation::Orientation(std::uint32_t width, std::uint32_t height, std::int32_t code) : width_(width), height_(height) {
    // The decoder's flip bits: 4 swaps rows and columns, then 2 mirrors the
    // rows and 1 the columns of the source. Only 5 was renumbered (to 8).
    const std::int32_t flip = code == 8 ? 5 : code;
    if (flip <= 0 || flip > 7) return;
    transpose_ = (flip & 4) != 0;
    mirrorRows_ = (flip & 2) != 0;
    mirrorColumns_ = (flip & 1) != 0;
}

}  // namespace render
