#include "PngFile.h"

#include <Common/AtomicFile.h>

#include <png.h>

#include <cstdio>

namespace render {
namespace {

// Collects what libpng writes. libpng reports errors by jumping out of its
// frames, so no C++ exception may cross them and no object with a destructor
// may live between setjmp and the jump.
struct PngSink {
    std::vector<std::uint8_t> bytes;
    char message[200] = "";
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        sink->bytes.insert(sink->bytes.end(), data, data + length);
    } catch (...) {
        stored = false;
    }
    if (!stored) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

[[noreturn]] void failEncoding(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// False with sink.message set when libpng gives up.
bool encodeRows(PngSink& sink, std::uint32_t width, std::uint32_t height, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, failEncoding, ignoreWarning);
    if (png == nullptr) {
        std::snprintf(sink.message, sizeof sink.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, appendBytes, flushNothing);
    // A fast level: the reference picture is for looking at, not for keeping small.
    png_set_compression_level(png, 2);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::optional<std::vector<std::uint8_t>> encodePng(std::uint32_t width, std::uint32_t height,
                                                   const std::vector<std::uint8_t>& rgb, std::string& error) {
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(rgb.data() + static_cast<std::size_t>(y) * width * 3);
    PngSink sink;
    if (!encodeRows(sink, width, height, rows.data())) {
        error = sink.message;
        return std::nullopt;
    }
    return std::move(sink.bytes);
}

}  // namespace

std::optional<std::string> writePngAtomically(const std::string& path, std::uint32_t width, std::uint32_t height,
                                              const std::vector<std::uint8_t>& rgb) {
    if (path.empty()) return "no output path given";
    if (path.find('\0') != std::string::npos) return "the output path holds a NUL character";
    std::string error;
    const auto png = encodePng(width, height, rgb, error);
    if (!png) return "cannot encode the PNG: " + error;

    if (!common::replaceFileAtomically(path, *png, error)) return error;
    return std::nullopt;
}

}  // namespace render
