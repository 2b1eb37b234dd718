#include "Orientation.h"

#include <algorithm>
#include <utility>

namespace render {

RgbBytes orient(RgbBytes picture, std::int32_t orientation) {
    // The decoder's flip bits: 4 swaps rows and columns, then 2 mirrors the
    // rows and 1 the columns of the source. Only 5 was renumbered (to 8).
    const std::int32_t flip = orientation == 8 ? 5 : orientation;
    if (flip <= 0 || flip > 7) return picture;
    const bool transpose = (flip & 4) != 0, mirrorRows = (flip & 2) != 0, mirrorColumns = (flip & 1) != 0;

    const std::uint32_t width = picture.width, height = picture.height;
    RgbBytes turned;
    turned.width = transpose ? height : width;
    turned.height = transpose ? width : height;
    turned.samples.resize(picture.samples.size());
    for (std::uint32_t row = 0; row < turned.height; ++row) {
        for (std::uint32_t column = 0; column < turned.width; ++column) {
            std::uint32_t sourceRow = transpose ? column : row, sourceColumn = transpose ? row : column;
            if (mirrorRows) sourceRow = height - 1 - sourceRow;
            if (mirrorColumns) sourceColumn = width - 1 - sourceColumn;
            const std::size_t from = (static_cast<std::size_t>(sourceRow) * width + sourceColumn) * 3;
            const std::size_t to = (static_cast<std::size_t>(row) * turned.width + column) * 3;
            std::copy_n(picture.samples.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        turned.samples.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    return turned;
}

}  // namespace render
