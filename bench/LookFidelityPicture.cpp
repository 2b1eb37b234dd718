/*
 * Reads a picture file into linear light in two stages: decode to 8-bit RGB, then hand the pixels
 * to the shared linearisation. The leading bytes choose the decoder, so a PNG with another
 * extension still goes through libpng and everything else through readPreviewImage. A failure in
 * either decoder returns early with ok still false and error naming the path.
 */
#include "LookFidelityPicture.h"

#include "PreviewImage.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace look_fidelity {

namespace {

bool isPng(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    unsigned char signature[8] = {};
    return file && std::fread(signature, 1, 8, file.get()) == 8 && png_sig_cmp(signature, 0, 8) == 0;
}

// libpng's simplified reader gives 8-bit sRGB whatever the file's depth.
bool readPng(const std::string& path, render::PreviewImage& out, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    // The size macro depends on image.format, so the format must be set first; RGB takes 3 bytes a
    // pixel, 100 x 50 giving 15000. No background is passed below, so libpng composites
    // transparent pixels onto this buffer, whose fresh zeros make them black.
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    out.format = "PNG";
    return true;
}

}  // namespace

PictureReading readPicture(const std::string& path) {
    PictureReading reading;
    render::PreviewImage pixels;
    if (isPng(path)) {
        if (!readPng(path, pixels, reading.error)) return reading;
    } else {
        render::PreviewReading other = render::readPreviewImage(path);
        if (!other.ok) {
            reading.error = path + ": " + other.error;
            return reading;
        }
        pixels = std::move(other.image);
    }
    reading.linear = render::previewInLinearLight(pixels);
    reading.ok = true;
    return reading;
}

}  // namespace look_fidelity
