/*
 * Tests the layout a develop object reports, one condition after another, and returns the first
 * problem found as a sentence for the user. An empty string means that the layout passed.
 */
#include "LayoutProblem.h"

#include <cstdint>
#include <limits>

namespace render {

std::string layoutProblem(const DVKRawDevelop& develop) {
    const std::int32_t type = develop.rawDataType();
    if (type < 0 || type > 2)
        return "raw data type " + std::to_string(type) + " is not one of 0 (mosaic), 1 (X-Trans) or 2 (four channels)";
    // A rawHeight of 0 needs no test here: imageHeight is at least 1 from this point on, so the
    // frame comparison below rejects it.
    if (develop.imageWidth() == 0 || develop.imageHeight() == 0 || develop.rawWidth() == 0)
        return "the develop object describes no visible area: was it unpacked?";
    // A side of 4294967295 still passes; one more would no longer fit a std::uint32_t.
    constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
    if (develop.imageWidth() > largest || develop.imageHeight() > largest)
        return "the visible area is too large to render";
    // Compared as differences, so that no sum can wrap.
    if (develop.marginLeft() > develop.rawWidth() || develop.imageWidth() > develop.rawWidth() - develop.marginLeft() ||
        develop.marginTop() > develop.rawHeight() || develop.imageHeight() > develop.rawHeight() - develop.marginTop())
        return "the visible area (" + std::to_string(develop.imageWidth()) + "x" + std::to_string(develop.imageHeight()) +
               " at " + std::to_string(develop.marginLeft()) + "," + std::to_string(develop.marginTop()) +
               ") lies outside the " + std::to_string(develop.rawWidth()) + "x" + std::to_string(develop.rawHeight()) +
               " sensor frame";
    return {};
}

}  // namespace render
