/*
 * Creates input files for tests: PNG and JPEG images of one solid colour, and files with arbitrary
 * bytes. The functions share no state, and a file that cannot be opened for writing ends in
 * std::runtime_error.
 */
#include "ImageFiles.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace tests::helpers {

void writePNG(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height, RGB colour) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {colour.red, colour.green, colour.blue});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 lets libpng derive it from the width, matching the tightly packed
    // three-byte pixels.
    if (!png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("cannot write " + file.string());
}

void writeJPEG(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height, RGB colour) {
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out.get());
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; they also reset the
    // quantisation tables, so the quality has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    for (std::uint32_t x = 0; x < width; ++x) row.insert(row.end(), {colour.red, colour.green, colour.blue});
    // jpeg_write_scanlines() advances next_scanline. One row buffer serves the whole image because
    // its rows are identical.
    while (info.next_scanline < height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes out the buffered data, so it has to run before `out` closes the file.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

} // namespace tests::helpers
