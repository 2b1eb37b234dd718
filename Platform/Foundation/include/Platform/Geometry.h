/*
 * Plain value types for rectangles and colors, compared member by member; a default color is
 * opaque black.
 */
#pragma once

namespace platform {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// RGBA, each 0 to 1.
struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace platform
