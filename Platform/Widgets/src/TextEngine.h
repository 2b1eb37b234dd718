#pragma once

#include <Platform/DeclarativeView.h>
#include <Platform/TextLayout.h>

#include <cairo.h>

namespace platform::ui::detail {

// Draws fitted lines with their top-left corner at `origin`, in the current cairo transformation.
void drawText(cairo_t* cr, const TextFit& fit, const Font& font, Point origin, const Color& color);

} // namespace platform::ui::detail
