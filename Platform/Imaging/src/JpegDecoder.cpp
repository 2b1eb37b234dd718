/*
 * Decodes a JPEG from memory to opaque RGBA with libjpeg. decodeJPEG owns the buffers and
 * decodeInto fills them, so that a fatal libjpeg error can jump back into decodeInto without
 * skipping a vector's destructor.
 */
#include "ImageDecoders.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace platform::detail {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: we
// jump back to the decoding frame, which holds no object needing destruction
// between the jump and its target.
struct ErrorManager {
    // Must stay the first member: libjpeg only knows a pointer to this base, and jumpOut casts it
    // back to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Replaces libjpeg's default, which prints messages to stderr.
void staySilent(j_common_ptr) {}

// Decodes into `pixels` (RGBA); false on any decoder error.
bool decodeInto(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& pixels, std::uint32_t& width,
                std::uint32_t& height, std::vector<std::uint8_t>& row) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOut;
    errors.base.output_message = staySilent;
    // Set before the first call that can fail. It returns 0 now and 1 when jumpOut lands here,
    // where the decoder is released.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Has to follow the header, which sets a default output colour space, and precede the start of
    // decompression, which acts on it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is final only once decompression has started. Three components per pixel are
    // required because `row` is sized for exactly that.
    if (info.output_components != 3 || !sizeAllowed(info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = info.output_width;
    height = info.output_height;
    // Filling with 255 makes every pixel opaque; the loop below writes only the three colour
    // bytes.
    pixels.assign(std::size_t{width} * height * 4, 255);
    row.resize(std::size_t{width} * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        // Taken before the read, which advances output_scanline.
        const std::size_t y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        std::uint8_t* target = pixels.data() + y * width * 4;
        for (std::size_t x = 0; x < width; ++x) {
            target[4 * x] = row[3 * x];
            target[4 * x + 1] = row[3 * x + 1];
            target[4 * x + 2] = row[3 * x + 2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

std::shared_ptr<const Image> decodeJPEG(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> row;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!decodeInto(bytes, pixels, width, height, row)) return nullptr;
    return std::make_shared<const Image>(width, height, std::move(pixels));
}

} // namespace platform::detail
