#include "PreviewImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace render {

namespace {

PreviewReading failure(std::string error) {
    PreviewReading reading;
    reading.error = std::move(error);
    return reading;
}

bool usableSize(std::uint32_t width, std::uint32_t height) {
    return width != 0 && height != 0 && width <= kLargestPreviewSide && height <= kLargestPreviewSide &&
           std::uint64_t{width} * height <= kLargestPreviewPixels;
}

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to decodeJpeg with the library's message.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
    bool cutShort;  // the data ended before the picture did
};

void jumpBack(j_common_ptr info) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->back, 1);
}

// Warnings pass but those of data ending early (at the end of the bytes or
// at a marker): libjpeg pads the rest of the picture with grey, which would
// teach the look a grey that the camera never showed.
void noteCutShort(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        reinterpret_cast<JpegErrors*>(info->err)->cutShort = true;
}

// No object with a destructor lives in this frame, so the jump skips none;
// `out` belongs to the caller.
bool decodeJpeg(const std::uint8_t* bytes, std::size_t size, PreviewImage& out, std::string& error) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    errors.manager.emit_message = noteCutShort;
    errors.message[0] = '\0';
    errors.cutShort = false;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
        error.assign("the preview is not a readable JPEG: ");
        error.append(errors.message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Checked on the header, before the decompressor sizes its buffers by it.
    if (!usableSize(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        error.assign("the preview JPEG is " + std::to_string(info.image_width) + " x " +
                     std::to_string(info.image_height) + " pixels, more than a preview holds");
        return false;
    }
    info.out_color_space = JCS_RGB;  // greys and YCbCr alike
    jpeg_start_decompress(&info);
    if (info.output_width != info.image_width || info.output_height != info.image_height ||
        info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        error.assign("the preview JPEG has an unusable size or colour layout");
        return false;
    }
    out.width = info.output_width;
    out.height = info.output_height;
    // Rows are stored as the data delivers them, so that a header promising
    // more pixels than its bytes hold costs no more memory than the bytes do.
    // Data that ends within the last two bands of rows decoded together (the
    // decoder reads one ahead to upsample) is often no more than a missing
    // end marker, and is kept.
    const std::size_t stride = static_cast<std::size_t>(out.width) * 3;
    const std::uint32_t lastBands = 2 * static_cast<std::uint32_t>(info.max_v_samp_factor) * DCTSIZE;
    while (info.output_scanline < info.output_height) {
        if (errors.cutShort && info.output_scanline + lastBands < info.output_height) break;
        out.rgb.resize((static_cast<std::size_t>(info.output_scanline) + 1) * stride);
        JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (info.output_scanline < info.output_height) {
        jpeg_destroy_decompress(&info);
        error.assign("the preview JPEG is cut short");
        return false;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.format = "JPEG";
    return true;
}

// The whitespace-separated decimal fields of a PNM header, '#' comments
// skipped; the single whitespace after the last one starts the samples.
class PnmHeader {
public:
    PnmHeader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size), at_(2) {}

    bool number(std::uint32_t& value) {
        while (at_ < size_ && (std::isspace(bytes_[at_]) || bytes_[at_] == '#')) {
            if (bytes_[at_] == '#')
                while (at_ < size_ && bytes_[at_] != '\n') ++at_;
            else
                ++at_;
        }
        std::uint64_t v = 0;
        std::size_t digits = 0;
        for (; at_ < size_ && bytes_[at_] >= '0' && bytes_[at_] <= '9' && digits < 10; ++at_, ++digits)
            v = v * 10 + (bytes_[at_] - '0');
        if (digits == 0 || v > std::numeric_limits<std::uint32_t>::max()) return false;
        value = static_cast<std::uint32_t>(v);
        return true;
    }

    // Past the one whitespace that ends the header.
    bool samplesStart(std::size_t& start) {
        if (at_ >= size_ || !std::isspace(bytes_[at_])) return false;
        start = at_ + 1;
        return true;
    }

private:
    static bool isspace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t at_;
};

bool decodePnm(const std::uint8_t* bytes, std::size_t size, PreviewImage& out, std::string& error) {
    const bool colour = bytes[1] == '6';
    PnmHeader header(bytes, size);
    std::uint32_t width = 0, height = 0, maximum = 0;
    std::size_t start = 0;
    if (!header.number(width) || !header.number(height) || !header.number(maximum) || !header.samplesStart(start)) {
        error = "the preview's PNM header is damaged";
        return false;
    }
    if (!usableSize(width, height) || maximum == 0 ||
        maximum > 65535) {
        error = "the preview's PNM header gives an unusable size or depth";
        return false;
    }
    const std::size_t channels = colour ? 3 : 1;
    const std::size_t sampleBytes = maximum > 255 ? 2 : 1;
    const std::size_t samples = static_cast<std::size_t>(width) * height * channels;
    if (size - start < samples * sampleBytes) {
        error = "the preview's PNM samples are cut short";
        return false;
    }
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    const std::uint8_t* in = bytes + start;
    for (std::size_t p = 0; p < static_cast<std::size_t>(width) * height; ++p) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t s = p * channels + (colour ? c : 0);
            // Samples are big-endian when two bytes wide.
            const std::uint32_t v = sampleBytes == 2 ? (std::uint32_t{in[2 * s]} << 8) | in[2 * s + 1] : in[s];
            const std::uint32_t clamped = v > maximum ? maximum : v;
            out.rgb[p * 3 + c] = static_cast<std::uint8_t>((clamped * 255 + maximum / 2) / maximum);
        }
    }
    out.format = colour ? "PPM" : "PGM";
    return true;
}

}  // namespace

PreviewReading decodePreviewImage(const std::uint8_t* bytes, std::size_t size) {
    PreviewReading reading;
    if (bytes == nullptr || size < 4) return failure("the preview is empty");
    bool ok = false;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8)
        ok = decodeJpeg(bytes, size, reading.image, reading.error);
    else if (bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6'))
        ok = decodePnm(bytes, size, reading.image, reading.error);
    else
        reading.error = "the preview is neither a JPEG nor a binary PPM or PGM";
    if (!ok) reading.image = PreviewImage{};
    reading.ok = ok;
    return reading;
}

LinearImage previewInLinearLight(const PreviewImage& preview) {
    float decoded[256];
    for (int code = 0; code < 256; ++code) {
        const float v = static_cast<float>(code) / 255.0f;
        decoded[code] = v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    }
    LinearImage image(preview.width, preview.height);
    for (std::size_t i = 0; i < image.samples.size() && i < preview.rgb.size(); ++i)
        image.samples[i] = decoded[preview.rgb[i]];
    return image;
}

LinearImage previewInLinearLight(const PreviewImage& preview, std::uint32_t longestSide) {
    const std::uint32_t longer = std::max(preview.width, preview.height);
    const std::uint32_t block = std::max<std::uint32_t>(1, (longer + std::max(longestSide, 1u) - 1) / std::max(longestSide, 1u));
    if (block == 1) return previewInLinearLight(preview);
    float decoded[256];
    for (int code = 0; code < 256; ++code) {
        const float v = static_cast<float>(code) / 255.0f;
        decoded[code] = v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    }
    LinearImage image(preview.width / block, preview.height / block);
    if (preview.rgb.size() < static_cast<std::size_t>(preview.width) * preview.height * 3) return LinearImage{};
    const float share = 1.0f / static_cast<float>(block * block);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            float sum[3] = {0, 0, 0};
            for (std::uint32_t dy = 0; dy < block; ++dy) {
                const std::uint8_t* row =
                    preview.rgb.data() + (static_cast<std::size_t>(y * block + dy) * preview.width + x * block) * 3;
                for (std::uint32_t i = 0; i < block * 3; i += 3)
                    for (int c = 0; c < 3; ++c) sum[c] += decoded[row[i + c]];
            }
            float* out = image.pixel(x, y);
            for (int c = 0; c < 3; ++c) out[c] = sum[c] * share;
        }
    return image;
}

PreviewReading readPreviewImage(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return failure("cannot open the preview " + path);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return failure("cannot read the preview " + path);
    return decodePreviewImage(bytes.data(), bytes.size());
}

}  // namespace render
