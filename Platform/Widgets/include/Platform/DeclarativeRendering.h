#pragma once

#include <Platform/DeclarativeLayout.h>
#include <Platform/Error.h>

#include <filesystem>
#include <optional>

namespace platform::ui {

// Draws placed views with cairo onto a canvas of `canvas`' size (points) at
// `scale` pixels a point, over `background` (transparent when absent), and
// writes a PNG. Rounded rectangles with continuous corners follow the smoothed
// corner of `continuousCornerPath`. The file is replaced atomically: a failed
// write (a full disk, a missing directory) leaves what was there. False when
// nothing was written, with `error` (when given) naming the file and the reason.
bool writePNG(const PlacedView& root, const Rect& canvas, std::optional<Color> background, double scale,
              const std::filesystem::path& file, Error* error = nullptr);

// One piece of an outline: a straight line, a cubic Bézier curve (two control
// points) or a circular arc, each ending at `to`.
struct PathElement {
    enum class Verb { move, line, curve, arc } verb = Verb::line;
    Point to;
    Point control1, control2;  // curve
    Point center;              // arc: clockwise from the current point around `center`
    double radius = 0;
};

// The outline of a rounded rectangle (clockwise from the top edge). Circular
// corners are quarter circles. Continuous corners blend edge and arc: each
// corner starts 1.6 radii from its vertex, runs a cubic Bézier into a 36° arc
// of the radius and a mirrored Bézier out of it, so that the curvature rises
// gradually instead of jumping at the arc's ends. Where the rectangle is too
// small for that, the blend shrinks until it fits (a circular corner at worst).
std::vector<PathElement> roundedRectanglePath(const Rect& rect, const RoundedRectangle& shape);

} // namespace platform::ui
