/*
 * Creates the reconstruction object for Highlights::reconstruct and returns null for any other
 * value, so callers must test the pointer.
 */
#include "HighlightMethods.h"

#include "ColourRatioHighlightReconstruction.h"

namespace render {

std::unique_ptr<HighlightMethod> makeHighlightMethod(Highlights highlights) {
    if (highlights == Highlights::reconstruct) return std::make_unique<ColourRatioHighlightReconstruction>();
    return nullptr;
}

}  // namespace render
