#pragma once

#include <Platform/Image.h>

#include <cairo.h>

#include <memory>

namespace platform::detail {

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoContext = std::unique_ptr<cairo_t, CairoContextDeleter>;

// The picture as a premultiplied cairo surface; null when cairo cannot make one.
CairoSurface cairoSurfaceOf(const Image& image);

} // namespace platform::detail
