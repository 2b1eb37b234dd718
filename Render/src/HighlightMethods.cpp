#include "HighlightMethods.h"

namespace render {

std::unique_ptr<HighlightMethod> makeHighlightMethod(Highlights) {
    return nullptr;
}

}  // namespace render
