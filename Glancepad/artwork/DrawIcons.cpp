// Draws the widget's two icons, black on transparent, into an asset directory:
// home.editor (three sliders) and home.camera (a camera body with its lens),
// each at one, two and three pixels a point on a 24-point square.

#include <Common/AtomicFile.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double side = 24;  // points

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

void circle(cairo_t* cr, double x, double y, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, radius, 0, 2 * std::numbers::pi);
}

// Knocks a hole into what is drawn, so that shapes stand apart.
void clearCircle(cairo_t* cr, double x, double y, double radius) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    circle(cr, x, y, radius);
    cairo_fill(cr);
    cairo_restore(cr);
}

void roundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
    constexpr double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, y + radius, radius, -quarter, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, quarter);
    cairo_arc(cr, x + radius, y + height - radius, radius, quarter, 2 * quarter);
    cairo_arc(cr, x + radius, y + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

// Three slider tracks with hollow knobs at different positions.
void drawEditor(cairo_t* cr) {
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double knobs[3][2] = {{15, 6}, {8, 12}, {17, 18}};
    for (const auto& knob : knobs) {
        cairo_move_to(cr, 3, knob[1]);
        cairo_line_to(cr, 21, knob[1]);
        cairo_stroke(cr);
    }
    for (const auto& knob : knobs) {
        clearCircle(cr, knob[0], knob[1], 3.6);
        circle(cr, knob[0], knob[1], 2.4);
        cairo_stroke(cr);
    }
}

// A camera body with a viewfinder hump, a ringed lens and a flash.
void drawCamera(cairo_t* cr) {
    roundedRectangle(cr, 8, 4, 8, 5, 1.5);
    cairo_fill(cr);
    roundedRectangle(cr, 2, 7, 20, 13.5, 3);
    cairo_fill(cr);
    clearCircle(cr, 12, 13.75, 4.8);
    circle(cr, 12, 13.75, 3.1);
    cairo_fill(cr);
    clearCircle(cr, 18.6, 10, 0.9);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Like every file our programs write, through the one atomic writer: a build
// stopped halfway never leaves half an icon. Build output needs no flush to
// disk. False with `error` set.
bool writeIcon(const std::filesystem::path& file, int scale, void (*draw)(cairo_t*), std::string& error) {
    const int pixels = static_cast<int>(side) * scale;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels));
    {
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), scale, scale);
        cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
        draw(cr.get());
        if (const cairo_status_t status = cairo_status(cr.get()); status != CAIRO_STATUS_SUCCESS) {
            error = std::string("cannot draw ") + file.string() + ": " + cairo_status_to_string(status);
            return false;
        }
    }
    std::vector<std::uint8_t> png;
    if (const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png);
        status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot encode ") + file.string() + ": " + cairo_status_to_string(status);
        return false;
    }
    return common::replaceFileAtomically(file.string(), png, error, {.syncToDisk = false});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ASSET-DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code ignored;  // a directory that cannot be made fails the first write, which says why
    std::filesystem::create_directories(directory, ignored);
    const struct {
        const char* name;
        void (*draw)(cairo_t*);
    } icons[] = {{"home.editor", drawEditor}, {"home.camera", drawCamera}};
    for (const auto& icon : icons)
        for (int scale : {1, 2, 3}) {
            const std::string suffix = scale == 1 ? "" : "@" + std::to_string(scale) + "x";
            const auto file = directory / (std::string(icon.name) + suffix + ".png");
            if (std::string failure; !writeIcon(file, scale, icon.draw, failure)) {
                std::fprintf(stderr, "%s: %s\n", argv[0], failure.c_str());
                return 1;
            }
        }
    return 0;
}
