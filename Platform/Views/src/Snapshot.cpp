/*
 * Renders a view tree to a PNG with cairo. writeSnapshotPNG checks the size, sets up a context
 * measured in points and calls draw, which paints a view's background, then its picture or text,
 * then its children recursively. Each draw works in its view's own coordinates and restores the
 * context afterwards, so one view's offset and clip never reach its siblings.
 */
#include <Platform/Snapshot.h>

#include <Platform/Button.h>
#include <Platform/ImageView.h>
#include <Platform/Label.h>

#include <Platform/detail/CairoImage.h>
#include <Platform/detail/CairoPNG.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

using detail::CairoContext;
using detail::CairoSurface;

void roundedRectangle(cairo_t* cr, double width, double height, double radius) {
    // At most half the shorter side: a radius of 30 on a 100 x 40 view becomes 20, which makes the
    // short ends half circles.
    radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, 0, 0, width, height);
        return;
    }
    constexpr double quarter = std::numbers::pi / 2;
    // Keeps the first arc from being joined by a line to an earlier current point.
    cairo_new_sub_path(cr);
    // Cairo's y axis points down, so growing angles run clockwise: top right, bottom right, bottom
    // left, top left. Each arc is joined to the previous one by a straight edge.
    cairo_arc(cr, width - radius, radius, radius, -quarter, 0);
    cairo_arc(cr, width - radius, height - radius, radius, 0, quarter);
    cairo_arc(cr, radius, height - radius, radius, quarter, 2 * quarter);
    cairo_arc(cr, radius, radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

void drawText(cairo_t* cr, const std::string& text, double size, const Color& color, double width, double height,
              TextAlignment alignment) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, text.c_str(), &extents);
    // The bearing is the distance from the text origin to the left edge of the ink. Subtracting it
    // aligns the ink itself with the view's edge.
    double x = -extents.x_bearing;
    if (alignment == TextAlignment::Center) x = (width - extents.width) / 2 - extents.x_bearing;
    if (alignment == TextAlignment::Right) x = width - extents.width - extents.x_bearing;
    // `y` is the baseline, and the bearing is negative for ink above it. Ink 12 high with a
    // bearing of -12 in a height of 20 gives 4 + 12 = 16.
    const double y = (height - extents.height) / 2 - extents.y_bearing;
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

void draw(cairo_t* cr, const View& view) {
    const Rect& frame = view.frame();
    cairo_save(cr);
    cairo_translate(cr, frame.x, frame.y);
    roundedRectangle(cr, frame.width, frame.height, view.layer().cornerRadius);
    // Preserving keeps the path for the fill below. The clip lasts until the final restore, so it
    // cuts the children too.
    if (view.clipsToBounds()) cairo_clip_preserve(cr);
    if (const auto& background = view.backgroundColor()) {
        cairo_set_source_rgba(cr, background->red, background->green, background->blue, background->alpha);
        cairo_fill(cr);
    } else {
        // Filling would have consumed the path. Saving and restoring does not cover it, so a
        // leftover outline would join the next path drawn.
        cairo_new_path(cr);
    }
    if (const auto* imageView = dynamic_cast<const ImageView*>(&view); imageView && imageView->image()) {
        const Rect target = imageView->imageRect();
        const auto& image = *imageView->image();
        if (CairoSurface picture = detail::cairoSurfaceOf(image); picture && target.width > 0 && target.height > 0) {
            cairo_save(cr);
            // Painting covers the whole clip and the padded pattern repeats its edge pixels
            // outwards, so without this clip they would smear beyond the picture. In fill mode the
            // rectangle may exceed the view; only clipsToBounds cuts it there.
            cairo_rectangle(cr, target.x, target.y, target.width, target.height);
            cairo_clip(cr);
            cairo_translate(cr, target.x, target.y);
            cairo_scale(cr, target.width / image.width(), target.height / image.height());
            cairo_set_source_surface(cr, picture.get(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);  // no fading at the edges
            cairo_paint(cr);
            cairo_restore(cr);
        }
    } else if (const auto* label = dynamic_cast<const Label*>(&view)) {
        drawText(cr, label->text(), label->fontSize(), label->textColor(), frame.width, frame.height,
                 label->textAlignment());
    } else if (const auto* button = dynamic_cast<const Button*>(&view)) {
        drawText(cr, button->titleForState(ControlState::Normal).value_or(""), 17, button->titleColor(), frame.width,
                 frame.height, TextAlignment::Center);
    }
    // Lower z-positions first, so that higher ones end up in front; ties keep their order.
    std::vector<const View*> children;
    // Sorting a list of pointers leaves the view's own subview order unchanged.
    for (const auto& child : view.subviews()) children.push_back(child.get());
    std::stable_sort(children.begin(), children.end(),
                     [](const View* a, const View* b) { return a->layer().zPosition < b->layer().zPosition; });
    for (const View* child : children) draw(cr, *child);
    cairo_restore(cr);
}

} // namespace

bool writeSnapshotPNG(const View& root, const std::filesystem::path& file, double scale, Error* error) {
    // Written as a negation so that NaN is refused as well.
    if (!(scale > 0) || !std::isfinite(scale)) return detail::failToDraw(error, "no snapshot at a scale that is not above 0");
    // Rounded up so that a partly covered pixel is kept: 10.5 points at scale 1 need 11 pixels.
    const double pixelsWide = std::ceil(root.frame().width * scale), pixelsHigh = std::ceil(root.frame().height * scale);
    // Must come before the casts to int below, which are undefined for values out of range. NaN
    // fails the comparisons and is refused too.
    if (!(pixelsWide >= 1 && pixelsHigh >= 1 && pixelsWide <= 32767 && pixelsHigh <= 32767)) {
        std::ostringstream reason;
        reason << "no snapshot of a view of " << root.frame().width << " x " << root.frame().height << " points at "
               << scale << " pixels a point (1 to 32767 pixels a side)";
        return detail::failToDraw(error, reason.str());
    }
    CairoSurface surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pixelsWide), static_cast<int>(pixelsHigh)));
    if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS)
        return detail::failToDraw(error, std::string("cannot draw the snapshot: ") + cairo_status_to_string(status));
    {
        CairoContext cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), scale, scale);
        // Cancels the offset that draw applies for the root's frame, so a root at (20, 30) still
        // starts at the canvas corner. Coming after the scale, it is measured in points.
        cairo_translate(cr.get(), -root.frame().x, -root.frame().y);
        draw(cr.get(), root);
        // A cairo context keeps its first error and ignores later drawing calls, so one check at
        // the end covers them all.
        if (const cairo_status_t status = cairo_status(cr.get()); status != CAIRO_STATUS_SUCCESS)
            return detail::failToDraw(error, std::string("cannot draw the snapshot: ") + cairo_status_to_string(status));
    }
    return detail::writeSurfacePNG(surface.get(), file, error);
}

} // namespace platform
