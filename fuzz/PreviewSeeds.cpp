/*
 * Builds starting inputs for the preview fit by drawing one scene twice: the header lets the fuzz
 * target regenerate the linear picture, and the bytes after it hold that scene as a camera would
 * show it. A header goes through the scene generator and a gamma curve to 8-bit RGB, then through
 * a JPEG or PNM encoder, and is written in front of the result. Some encoded previews are then cut
 * short or given a false size. Failures to encode or write surface as exceptions and end the
 * seeding.
 */
#include "PreviewSeeds.h"

#include "PreviewFitPicture.h"

#include <JpegEncoder.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace fuzz {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using tests::helpers::RgbImage;

// The header must come first, since the target reads its fixed ten bytes and takes the rest as the
// preview. The directory has to exist already: opening a file does not create it, and the failed
// stream throws below.
void writeSeed(const fs::path& file, const PreviewFitHeader& header, const Bytes& preview) {
    Bytes bytes = writePreviewFitHeader(header);
    bytes.insert(bytes.end(), preview.begin(), preview.end());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The camera's picture of the scene: `scale` times the picture's size, a
// plain gamma for its look, turned a quarter clockwise when asked.
RgbImage cameraPicture(const PreviewFitHeader& header, bool quarterTurn, std::uint32_t scale = 1) {
    const std::vector<float> scene = previewFitPicture(header);
    const std::uint32_t w = header.width * scale, h = header.height * scale;
    RgbImage image{quarterTurn ? h : w, quarterTurn ? w : h, {}};
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // Walks the output and looks up its source. For a 64 by 52 scene turned clockwise, the
            // output is 52 by 64 and its top left pixel reads source (0, 51), the bottom left.
            const std::uint32_t sx = quarterTurn ? y : x, sy = quarterTurn ? h - 1 - x : y;
            // Dividing by the scale repeats pixels: at scale 2, output columns 0 and 1 both read
            // scene column 0.
            const float* pixel = &scene[(static_cast<std::size_t>(sy / scale) * header.width + sx / scale) * 3];
            for (int c = 0; c < 3; ++c) {
                // Light beyond the display range is cut off before the gamma; a value of 0.18
                // becomes about 0.459 and is stored as 117.
                const float shown = std::pow(std::clamp(pixel[c], 0.0f, 1.0f), 1.0f / 2.2f);
                image.pixels.push_back(static_cast<std::uint8_t>(std::lround(shown * 255.0f)));
            }
        }
    return image;
}

Bytes pnm(const RgbImage& image, bool colour, bool deep) {
    const std::string head = std::string(colour ? "P6" : "P5") + "\n# preview\n" + std::to_string(image.width) + " " +
                             std::to_string(image.height) + "\n" + (deep ? "65535" : "255") + "\n";
    Bytes bytes(head.begin(), head.end());
    for (std::size_t p = 0; p < image.pixels.size(); p += 3)
        for (std::size_t c = 0; c < (colour ? 3u : 1u); ++c) {
            // A grey file takes the green channel alone, not a weighted mix.
            const std::uint8_t v = image.pixels[p + (colour ? c : 1)];
            bytes.push_back(v);
            if (deep) bytes.push_back(v);  // v * 257, big-endian
        }
    return bytes;
}

// The manager has to stay the first member: libjpeg hands back only a pointer to it, which the
// error handler casts to the whole struct.
struct JpegErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

// libjpeg's default handler exits the process, and error_exit must not return, hence the jump.
[[noreturn]] void jumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->back, 1); }

// libjpeg jumps back here on errors, so only plain data lives in this frame.
bool compressProgressiveGrey(const RgbImage& image, const std::uint8_t* greys, unsigned char** out,
                             unsigned long* outSize) {
    jpeg_compress_struct info;
    JpegErrorJump errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOnError;
    // The jump target has to be set before the first libjpeg call that can fail.
    if (setjmp(errors.back) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // The caller passes a null buffer of size 0, so libjpeg allocates the output and the caller
    // frees it.
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the input colour space, so that is set first; quality and progression
    // follow because this call would reset them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(greys) + static_cast<std::size_t>(info.next_scanline) * image.width;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the last bytes and sets the final buffer and size, so it must precede the
    // destroy.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

Bytes progressiveGreyJpeg(const RgbImage& image) {
    Bytes greys;
    for (std::size_t p = 1; p < image.pixels.size(); p += 3) greys.push_back(image.pixels[p]);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool ok = compressProgressiveGrey(image, greys.data(), &out, &outSize);
    // The bytes are copied before the free, and the throw waits until after it, so a failure does
    // not leak the buffer.
    const Bytes bytes = ok ? Bytes(out, out + outSize) : Bytes{};
    std::free(out);
    if (!ok) throw std::runtime_error("cannot write a progressive JPEG seed");
    return bytes;
}

// The JPEG with the frame header's height and width replaced.
Bytes withJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    // Starts past the two-byte start marker and stops while the eight bytes after i are still in
    // range. The first baseline (C0) or progressive (C2) frame marker wins.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            // Length and sample precision fill the four bytes between; height comes before width,
            // high byte first, so 30000 is stored as 0x75 0x30.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    throw std::runtime_error("no frame header in the JPEG seed");
}

// Multiplies before dividing, as 2 / 3 alone would be 0 in integers; the result rounds down.
Bytes firstPart(const Bytes& bytes, std::size_t numerator, std::size_t denominator) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * numerator / denominator));
}

}  // namespace

void writePreviewFitSeeds(const fs::path& dir) {
    PreviewFitHeader ramp;
    ramp.width = 64;  // registration wants 48 pixels a side or more of both
    ramp.height = 52;
    ramp.pattern = 0;
    const RgbImage shown = cameraPicture(ramp, false);
    const Bytes jpeg = tests::helpers::encodeJpeg(shown, true);
    const Bytes progressive = progressiveGreyJpeg(shown);
    writeSeed(dir / "ramp-jpeg", ramp, jpeg);
    writeSeed(dir / "ramp-progressive-grey-jpeg", ramp, progressive);
    writeSeed(dir / "ramp-jpeg-twice-the-size", ramp, tests::helpers::encodeJpeg(cameraPicture(ramp, false, 2), false));
    writeSeed(dir / "ramp-ppm", ramp, pnm(shown, true, false));
    writeSeed(dir / "ramp-ppm-16", ramp, pnm(shown, true, true));
    writeSeed(dir / "ramp-pgm", ramp, pnm(shown, false, false));
    writeSeed(dir / "ramp-jpeg-cut", ramp, firstPart(jpeg, 2, 3));
    writeSeed(dir / "ramp-progressive-cut", ramp, firstPart(progressive, 1, 2));
    // The header survives the cut and the pixels run out: 9006 of 10007 bytes remain.
    writeSeed(dir / "ramp-ppm-cut", ramp, firstPart(pnm(shown, true, false), 9, 10));
    writeSeed(dir / "ramp-jpeg-claims-30000", ramp, withJpegSize(jpeg, 30000, 30000));
    writeSeed(dir / "ramp-progressive-claims-60000", ramp, withJpegSize(progressive, 60000, 60000));
    // A header alone, announcing about 3.2 billion bytes of pixels with none behind it.
    const std::string huge = "P6\n32768 32768\n255\n";
    writeSeed(dir / "ppm-claims-32768", ramp, Bytes(huge.begin(), huge.end()));

    PreviewFitHeader turned = ramp;
    turned.orientation = 6;
    writeSeed(dir / "ramp-turned-jpeg", turned, tests::helpers::encodeJpeg(cameraPicture(turned, true), false));

    // Every other pattern, with odd channels of every kind, and its own preview.
    for (std::uint8_t pattern = 1; pattern < 6; ++pattern) {
        PreviewFitHeader header;
        // Gives widths 52 to 64. The reader wraps at 64, so a width of 67 would come back as 3.
        header.width = 49 + pattern * 3;
        header.height = 52;
        header.pattern = pattern;
        header.specials = pattern % 2 ? kNegative | kNotANumber : kInfinite | kHuge;
        // Gains run from 0.25 to 4 in whole stops, which the header's sixteenths of a stop hold
        // exactly.
        header.gain = std::exp2(static_cast<float>(pattern) - 3.0f);
        header.seed = 0x5EED0000u + pattern;
        writeSeed(dir / ("pattern-" + std::to_string(pattern) + "-jpeg"), header,
                  tests::helpers::encodeJpeg(cameraPicture(header, false), false));
    }
}

}  // namespace fuzz
