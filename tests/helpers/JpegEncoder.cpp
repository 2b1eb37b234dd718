#include "JpegEncoder.h"

#include "TiffBuilder.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE without including it
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace tests::helpers {

namespace {

constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kXResolutionTag = 282;
constexpr std::uint16_t kYResolutionTag = 283;
constexpr std::uint16_t kResolutionUnitTag = 296;
constexpr std::uint16_t kYCbCrPositioningTag = 531;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

// The payload of an APP1 block: the "Exif" signature and a TIFF structure with
// the tags EXIF requires of a JPEG's first directory.
std::vector<std::uint8_t> exifPayload() {
    TiffIfd ifd0;
    ifd0.addShorts(kOrientationTag, {1});
    ifd0.addRationals(kXResolutionTag, {{72, 1}});
    ifd0.addRationals(kYResolutionTag, {{72, 1}});
    ifd0.addShorts(kResolutionUnitTag, {2});   // inches
    ifd0.addShorts(kYCbCrPositioningTag, {1}); // centred
    std::vector<std::uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
    const std::vector<std::uint8_t> tiff = serializeTiff(ifd0);
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return payload;
}

// libjpeg reports errors by jumping back here, so only plain C data lives in
// this frame. The caller frees *out, which libjpeg may have allocated even on
// failure.
bool compress(const RgbImage& image, const std::vector<std::uint8_t>* app1, unsigned char** out,
              unsigned long* outSize) {
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jumpOnError;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.write_JFIF_header = app1 == nullptr ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    if (app1 != nullptr) jpeg_write_marker(&info, JPEG_APP0 + 1, app1->data(), static_cast<unsigned>(app1->size()));
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, but it only reads the rows.
        JSAMPROW row = const_cast<std::uint8_t*>(image.pixels.data()) + info.next_scanline * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, bool exifBlock) {
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3)
        throw std::invalid_argument("RGB image size does not match its pixels");

    const std::vector<std::uint8_t> app1 = exifBlock ? exifPayload() : std::vector<std::uint8_t>{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = compress(image, exifBlock ? &app1 : nullptr, &buffer, &size);
    std::vector<std::uint8_t> jpeg;
    if (ok) jpeg.assign(buffer, buffer + size);
    std::free(buffer);
    if (!ok) throw std::runtime_error("JPEG encoding failed");
    return jpeg;
}

} // namespace tests::helpers
