/*
 * Renders a tree of placed views into a PNG file with cairo. writePNG checks the size, makes the
 * surface and sets a transformation in which one unit is one point; draw then walks the tree depth
 * first. Frames are all in the canvas's coordinates, as draw adds no offset on the way down.
 * roundedRectanglePath works out corners as plain path elements without touching cairo, and
 * addPath replays them into the context for a clip. That context is shared by the whole walk, so a
 * clip or transformation set for one node is undone before its sibling draws.
 */
#include <Platform/DeclarativeRendering.h>

#include <Platform/ImageAsset.h>

#include <Platform/detail/CairoImage.h>
#include <Platform/detail/CairoPNG.h>
#include "Overloaded.h"
#include "TextEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

namespace platform::ui {
namespace {

constexpr double continuousSmoothing = 0.6;  // how much of each corner is blended rather than circular

using platform::detail::Overloaded;

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator*(double k, Point a) { return {k * a.x, k * a.y}; }

PathElement move(Point to) { return {PathElement::Verb::move, to, {}, {}, {}, 0}; }
PathElement line(Point to) { return {PathElement::Verb::line, to, {}, {}, {}, 0}; }
PathElement curve(Point c1, Point c2, Point to) { return {PathElement::Verb::curve, to, c1, c2, {}, 0}; }
// The start point is not stored: it is wherever the path stands, and addPath settles the direction
// of the sweep.
PathElement arc(Point center, double radius, Point to) { return {PathElement::Verb::arc, to, {}, {}, center, radius}; }

// The lengths that describe one corner, along its edges from the vertex.
struct Corner {
    double extent = 0;  // where the corner leaves the straight edge
    double a = 0, b = 0, c = 0, d = 0;  // Bézier control distances (see roundedRectanglePath)
    double radius = 0;
    // While this is true, a to d stay 0 and appendCorner draws one quarter circle.
    bool circular = true;
};

// `budget` is the length of edge that one corner may use, and the radius must not exceed it.
// Radius 10 with budget 30 gets the full smoothing of 0.6: extent 16, a middle arc of 36 degrees,
// c about 2.14, d about 1.09, b about 2.80 and a about 5.60.
Corner cornerFor(double radius, RoundedCornerStyle style, double budget) {
    Corner corner;
    corner.radius = radius;
    // A radius of 0 has to leave here, because the smoothing below divides by it.
    if (style == RoundedCornerStyle::circular || radius <= 0) {
        corner.extent = radius;
        return corner;
    }
    // Less smoothing where the blend would not fit on the edge.
    const double smoothing = std::clamp(std::min(continuousSmoothing, budget / radius - 1), 0.0, 1.0);
    // Radius 20 with budget 25 still gets 0.25, which makes the extent exactly 25; a radius equal
    // to the budget gets 0 and stays circular.
    if (smoothing <= 0) {
        corner.extent = radius;
        return corner;
    }
    constexpr double degree = std::numbers::pi / 180;
    const double arcDegrees = 90 * (1 - smoothing);  // the circular middle of the corner
    const double arcChord = std::sin(arcDegrees / 2 * degree) * radius * std::numbers::sqrt2;  // per axis
    const double tangentAngle = (90 - arcDegrees) / 2;  // how far the arc's ends turn from the edges
    const double tangentLength = radius * std::tan(tangentAngle / 2 * degree);
    const double blendAngle = 45 * smoothing;
    corner.circular = false;
    corner.extent = (1 + smoothing) * radius;
    corner.c = tangentLength * std::cos(blendAngle * degree);
    corner.d = corner.c * std::tan(blendAngle * degree);
    // The extent left over by the arc, c and d is cut in three, and a takes two parts. That makes
    // extent - a - b - c equal to d + arcChord, where the arc begins: 16 - 5.60 - 2.80 - 2.14 =
    // 5.46 = 1.09 + 4.37.
    corner.b = (corner.extent - arcChord - corner.c - corner.d) / 3;
    corner.a = 2 * corner.b;
    return corner;
}

// Appends the corner at `vertex`, reached along `in` and left along `out` (unit vectors).
void appendCorner(std::vector<PathElement>& path, const Corner& k, Point vertex, Point in, Point out) {
    // `back` is measured from the vertex against `in`, `forward` along `out`, so the same lengths
    // serve all four corners. At the top right, back 10 and forward 10 is (right - 10, top + 10).
    auto at = [&](double back, double forward) { return vertex + (-back) * in + forward * out; };
    const Point center = at(k.radius, k.radius);
    // Draws the straight edge up to this corner. With radius 0 the extent is 0 too, so the line
    // ends on the vertex and the corner is complete.
    path.push_back(line(at(k.extent, 0)));
    if (k.radius <= 0) return;
    if (k.circular) {
        path.push_back(arc(center, k.radius, at(0, k.radius)));
        return;
    }
    const double arcStart = k.extent - k.a - k.b - k.c;  // distance from the vertex along the edge
    // Both control points lie on the straight edge, so the curve leaves it without a kink. The
    // curve after the arc is its mirror image.
    path.push_back(curve(at(k.extent - k.a, 0), at(k.extent - k.a - k.b, 0), at(arcStart, k.d)));
    path.push_back(arc(center, k.radius, at(k.d, arcStart)));
    path.push_back(curve(at(0, k.extent - k.a - k.b), at(0, k.extent - k.a), at(0, k.extent)));
}

void addPath(cairo_t* cr, const std::vector<PathElement>& path) {
    cairo_new_path(cr);
    Point current;
    for (const PathElement& element : path) {
        switch (element.verb) {
        case PathElement::Verb::move: cairo_move_to(cr, element.to.x, element.to.y); break;
        case PathElement::Verb::line: cairo_line_to(cr, element.to.x, element.to.y); break;
        case PathElement::Verb::curve:
            cairo_curve_to(cr, element.control1.x, element.control1.y, element.control2.x, element.control2.y,
                           element.to.x, element.to.y);
            break;
        case PathElement::Verb::arc: {
            // The start angle comes from the point the path has reached, so an arc must follow
            // another element that ends on its circle.
            const double from = std::atan2(current.y - element.center.y, current.x - element.center.x);
            double to = std::atan2(element.to.y - element.center.y, element.to.x - element.center.x);
            // Angles must grow for cairo_arc, which is clockwise with y pointing down. A circular
            // top left corner runs from 180 to -90 degrees, and the added turn makes that 180 to
            // 270.
            if (to < from) to += 2 * std::numbers::pi;
            cairo_arc(cr, element.center.x, element.center.y, element.radius, from, to);
            break;
        }
        }
        current = element.to;
    }
    cairo_close_path(cr);
}

void drawImage(cairo_t* cr, const NamedImageNode& image, const Rect& frame, double scale) {
    const auto asset = imageAssetNamed(image.name, scale);
    if (!asset || frame.width <= 0 || frame.height <= 0) return;  // a missing asset draws nothing
    const platform::detail::CairoSurface picture = platform::detail::cairoSurfaceOf(*asset->image);
    if (!picture) return;
    const Size natural = asset->pointSize();
    cairo_save(cr);
    cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
    cairo_clip(cr);
    cairo_translate(cr, frame.x, frame.y);
    // An image without a resizing mode and a tiled one keep their natural size; any other mode
    // stretches to the frame. A 40 pixel wide image of 20 points is scaled by 0.5, or by 2.5 when
    // stretched over 100 points.
    const bool tiled = image.resizingMode == ResizingMode::tile;
    if (image.resizingMode && !tiled)
        cairo_scale(cr, frame.width / asset->image->width(), frame.height / asset->image->height());
    else
        cairo_scale(cr, natural.width / asset->image->width(), natural.height / asset->image->height());
    // The source is fixed to the transformation in force now, so this has to follow the scaling.
    // Filter and extend belong to the pattern made here and can only be set after it.
    cairo_set_source_surface(cr, picture.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Padding repeats the edge pixels, so that filtering does not fade the picture's border into
    // transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Recurses through `placed`; nodes without a handler of their own fall to the generic lambda and
// just pass the walk on to their children. Images and texts are leaves here.
void draw(cairo_t* cr, const PlacedView& placed, double scale) {
    auto drawChildren = [&] {
        for (const PlacedView& child : placed.children) draw(cr, child, scale);
    };
    const Rect& frame = placed.frame;
    std::visit(Overloaded{
                   [&](const BackgroundNode& background) {
                       const Color& c = background.color;
                       cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
                       cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
                       cairo_fill(cr);
                       drawChildren();
                   },
                   [&](const ClipShapeNode& clip) {
                       // cairo_clip intersects with the clip already set, so nested clips add up.
                       // The save and restore pair confines this one to the children.
                       cairo_save(cr);
                       addPath(cr, roundedRectanglePath(frame, clip.shape));
                       cairo_set_fill_rule(cr, clip.style.isEOFilled ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                       cairo_set_antialias(cr, clip.style.isAntialiased ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
                       cairo_clip(cr);
                       // The clip has already taken its antialiasing; without this reset, the
                       // children's fills would inherit it.
                       cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
                       drawChildren();
                       cairo_restore(cr);
                   },
                   [&](const NamedImageNode& image) { drawImage(cr, image, frame, scale); },
                   [&](const TextNode&) {
                       if (!placed.text) return;
                       // Centres the text vertically: 16 points of text in a frame of 40 start 12
                       // down. Text taller than its frame starts at the top instead of above it.
                       const double top = frame.y + std::max(0.0, (frame.height - placed.text->size.height) / 2);
                       detail::drawText(cr, *placed.text, placed.environment.font, {frame.x, top},
                                        placed.environment.foreground.value_or(Colors::black));
                   },
                   [&](const auto&) { drawChildren(); },
               },
               placed.view.content());
}

} // namespace

// Runs clockwise from the top edge, just after the top left corner, and ends on the point where it
// began. `in` and `out` of successive corners chain, each corner's `out` being the next one's
// `in`.
std::vector<PathElement> roundedRectanglePath(const Rect& rect, const RoundedRectangle& shape) {
    // Half the shorter side, so two corners on one edge can meet but not overlap. A 100 x 40
    // rectangle with corners of 30 gets radius 20.
    const double budget = std::max(0.0, std::min(rect.width, rect.height) / 2);
    const double radius = std::clamp(std::min(shape.cornerSize.width, shape.cornerSize.height), 0.0, budget);
    const Corner corner = cornerFor(radius, shape.style, budget);
    const double left = rect.x, top = rect.y, right = rect.x + rect.width, bottom = rect.y + rect.height;
    std::vector<PathElement> path{move({left + corner.extent, top})};
    appendCorner(path, corner, {right, top}, {1, 0}, {0, 1});
    appendCorner(path, corner, {right, bottom}, {0, 1}, {-1, 0});
    appendCorner(path, corner, {left, bottom}, {-1, 0}, {0, -1});
    appendCorner(path, corner, {left, top}, {0, -1}, {1, 0});
    return path;
}

bool writePNG(const PlacedView& root, const Rect& canvas, std::optional<Color> background, double scale,
              const std::filesystem::path& file, Error* error) {
    // Written as a negated comparison so that NaN is refused as well; the size check below does
    // the same.
    if (!(scale > 0) || !std::isfinite(scale))
        return platform::detail::failToDraw(error, "no picture at a scale that is not above 0");
    // Rounded up so that a partly covered last pixel is kept: 10.1 points at scale 1 take 11
    // pixels.
    const double pixelsWide = std::ceil(canvas.width * scale), pixelsHigh = std::ceil(canvas.height * scale);
    if (!(pixelsWide >= 1 && pixelsHigh >= 1 && pixelsWide <= 32767 && pixelsHigh <= 32767)) {
        std::ostringstream reason;
        reason << "no picture of " << canvas.width << " x " << canvas.height << " points at " << scale
               << " pixels a point (1 to 32767 pixels a side)";
        return platform::detail::failToDraw(error, reason.str());
    }
    platform::detail::CairoSurface surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pixelsWide), static_cast<int>(pixelsHigh)));
    if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS)
        return platform::detail::failToDraw(error, std::string("cannot draw the picture: ") + cairo_status_to_string(status));
    {
        platform::detail::CairoContext cr(cairo_create(surface.get()));
        // A point p lands on pixel (p - canvas origin) * scale: with canvas.x 10 and scale 2, x =
        // 15 becomes 10. Swapping the two calls would leave the origin unscaled.
        cairo_scale(cr.get(), scale, scale);
        cairo_translate(cr.get(), -canvas.x, -canvas.y);
        if (background) {
            cairo_set_source_rgba(cr.get(), background->red, background->green, background->blue, background->alpha);
            cairo_paint(cr.get());
        }
        draw(cr.get(), root, scale);
        // A cairo context keeps its first error and ignores later drawing, so one check here
        // covers the whole tree. The block then ends the context before the surface is written.
        if (const cairo_status_t status = cairo_status(cr.get()); status != CAIRO_STATUS_SUCCESS)
            return platform::detail::failToDraw(error,
                                                std::string("cannot draw the picture: ") + cairo_status_to_string(status));
    }
    return platform::detail::writeSurfacePNG(surface.get(), file, error);
}

} // namespace platform::ui
