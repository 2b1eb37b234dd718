#pragma once
// The colour index of each pixel of the visible area, by the decoder's rule for
// the develop object's filters value.

#include <Dravik/DVKRawDevelop.h>

#include <cstdint>
#include <vector>

namespace render {

class CfaPattern {
public:
    explicit CfaPattern(const DVKRawDevelop& develop);

    // Visible-area row and column.
    unsigned colour(std::uint64_t row, std::uint64_t column) const {
        return cells_[(row % rows_) * columns_ + column % columns_];
    }
    bool monochrome() const { return monochrome_; }

    // The pattern repeats every rows() rows and columns() columns; cell() is
    // the colour of one of its cells.
    std::uint64_t rows() const { return rows_; }
    std::uint64_t columns() const { return columns_; }
    unsigned cell(std::uint64_t row, std::uint64_t column) const { return cells_[row * columns_ + column]; }

private:
    std::uint64_t rows_ = 1;
    std::uint64_t columns_ = 1;
    std::vector<std::uint8_t> cells_{0};
    bool monochrome_ = false;
};

}  // namespace render
