/*
 * Copies straight-alpha RGBA bytes into a cairo surface, whose ARGB32 pixels are premultiplied
 * native 32-bit words with alpha in the top byte.
 */
#include <Platform/detail/CairoImage.h>

#include <cstddef>
#include <cstdint>

namespace platform::detail {

CairoSurface cairoSurfaceOf(const Image& image) {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width()),
                                                    static_cast<int>(image.height())));
    // On failure cairo returns an error surface rather than null, so the status is what tells.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const auto& rgba = image.rgba();
    for (std::uint32_t y = 0; y < image.height(); ++y) {
        // Rows are found by cairo's own stride, which may exceed width * 4.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (std::uint32_t x = 0; x < image.width(); ++x) {
            const std::uint8_t* p = rgba.data() + (std::size_t{y} * image.width() + x) * 4;
            const std::uint32_t a = p[3];
            // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255
            // leaves the colour unchanged.
            auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = a << 24 | premultiply(p[0]) << 16 | premultiply(p[1]) << 8 | premultiply(p[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

} // namespace platform::detail
