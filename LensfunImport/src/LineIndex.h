#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace lenticor::import {

// Line and column of byte offsets into one text, found by a binary search
// over the line starts: the places of all the lenses of a file then cost a
// logarithm each instead of a pass over the text before them.
class LineIndex {
public:
    explicit LineIndex(std::string_view text);

    struct Position {
        std::size_t line = 0;    // from 1
        std::size_t column = 0;  // from 1, in bytes
    };
    // Offsets past the end count as the end.
    Position at(std::size_t offset) const;

private:
    std::vector<std::size_t> lineStarts_;
    std::size_t size_ = 0;
};

} // namespace lenticor::import
