#pragma once
// The highlight method a request names.

#include "HighlightMethod.h"

#include <Render/Render.h>

#include <memory>

namespace render {

// The method for `highlights`; null for Highlights::clip, where the levels
// clip every channel at one level and nothing is left to do.
std::unique_ptr<HighlightMethod> makeHighlightMethod(Highlights highlights);

}  // namespace render
