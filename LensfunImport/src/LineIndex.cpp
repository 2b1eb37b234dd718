/*
 * The constructor collects line starts in ascending order, which the binary search in at() relies
 * on.
 */
#include "LineIndex.h"

#include <algorithm>
#include <iterator>

namespace lenticor::import {

LineIndex::LineIndex(std::string_view text) : size_(text.size()) {
    lineStarts_.push_back(0);
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        lineStarts_.push_back(at + 1);
}

LineIndex::Position LineIndex::at(std::size_t offset) const {
    offset = std::min(offset, size_);
    const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    const auto line = static_cast<std::size_t>(std::distance(lineStarts_.begin(), after));
    return {line, offset - *std::prev(after) + 1};
}

} // namespace lenticor::import
