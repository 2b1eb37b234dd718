#include <Platform/Snapshot.h>

#include <Platform/Button.h>
#include <Platform/ImageView.h>
#include <Platform/Label.h>

#include <Platform/detail/CairoImage.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace platform {
namespace {

using detail::CairoContext;
using detail::CairoSurface;

void roundedRectangle(cairo_t* cr, double width, double height, double radius) {
    radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, 0, 0, width, height);
        return;
    }
    constexpr double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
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
    double x = -extents.x_bearing;
    if (alignment == TextAlignment::Center) x = (width - extents.width) / 2 - extents.x_bearing;
    if (alignment == TextAlignment::Right) x = width - extents.width - extents.x_bearing;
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
    if (view.clipsToBounds()) cairo_clip_preserve(cr);
    if (const auto& background = view.backgroundColor()) {
        cairo_set_source_rgba(cr, background->red, background->green, background->blue, background->alpha);
        cairo_fill(cr);
    } else {
        cairo_new_path(cr);
    }
    if (const auto* imageView = dynamic_cast<const ImageView*>(&view); imageView && imageView->image()) {
        const Rect target = imageView->imageRect();
        const auto& image = *imageView->image();
        if (CairoSurface picture = detail::cairoSurfaceOf(image); picture && target.width > 0 && target.height > 0) {
            cairo_save(cr);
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
    for (const auto& child : view.subviews()) children.push_back(child.get());
    std::stable_sort(children.begin(), children.end(),
                     [](const View* a, const View* b) { return a->layer().zPosition < b->layer().zPosition; });
    for (const View* child : children) draw(cr, *child);
    cairo_restore(cr);
}

} // namespace

bool writeSnapshotPNG(const View& root, const std::filesystem::path& file, double scale) {
    const int width = static_cast<int>(std::ceil(root.frame().width * scale));
    const int height = static_cast<int>(std::ceil(root.frame().height * scale));
    if (width <= 0 || height <= 0 || !(scale > 0)) return false;
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    {
        CairoContext cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), scale, scale);
        cairo_translate(cr.get(), -root.frame().x, -root.frame().y);
        draw(cr.get(), root);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
    }
    return cairo_surface_write_to_png(surface.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace platform
