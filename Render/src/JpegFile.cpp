#include "JpegFile.h"

#include <Common/AtomicFile.h>

// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace render {
namespace {

// Chroma at full resolution from quality 90 on, where halved colour edges
// would show as much as the quantisation does; halved both ways below. On a
// camera picture scaled to 6000 x 4000 at quality 92 on one core, full
// chroma took 0.20 s for 7.0 MB, halved chroma (by cjpeg of the same
// library) 0.17-0.20 s for 4.6 MB.
constexpr int kFullChromaQuality = 90;
// Optimised Huffman tables cost a second pass over the coefficients: on the
// same picture 3 % smaller for five times the time (cjpeg -optimize 1.5 s
// against 0.3 s). Standard tables.
constexpr bool kOptimiseHuffman = false;
// The output buffer handed to libjpeg, written to the file whenever full.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
// An APP1 segment holds 65533 bytes after its marker and length; "Exif\0\0" takes 6.
constexpr std::size_t kLargestExif = 65533 - 6;

// libjpeg's errors jump out of its frames: nothing with a destructor lives
// between setjmp and the jump, and no C++ exception crosses them.
struct JpegSink {
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    std::jmp_buf jump{};
    common::AtomicFile* file = nullptr;
    std::uint8_t* buffer = nullptr;
    char message[300] = "";
};

JpegSink& sinkOf(j_common_ptr jpeg) { return *reinterpret_cast<JpegSink*>(jpeg->err); }

[[noreturn]] void failEncoding(j_common_ptr jpeg) {
    JpegSink& sink = sinkOf(jpeg);
    if (sink.message[0] == '\0') {
        char reason[JMSG_LENGTH_MAX];
        (*jpeg->err->format_message)(jpeg, reason);
        std::snprintf(sink.message, sizeof sink.message, "cannot encode the JPEG: %s", reason);
    }
    std::longjmp(sink.jump, 1);
}

void ignoreMessage(j_common_ptr, int) {}

void startDestination(j_compress_ptr jpeg) {
    JpegSink& sink = sinkOf(reinterpret_cast<j_common_ptr>(jpeg));
    jpeg->dest->next_output_byte = sink.buffer;
    jpeg->dest->free_in_buffer = kBufferBytes;
}

void writeBytes(j_compress_ptr jpeg, std::size_t count) {
    JpegSink& sink = sinkOf(reinterpret_cast<j_common_ptr>(jpeg));
    if (!sink.file->write({sink.buffer, count})) {
        std::snprintf(sink.message, sizeof sink.message, "%s", sink.file->error().c_str());
        std::longjmp(sink.jump, 1);
    }
}

boolean emptyBuffer(j_compress_ptr jpeg) {
    // libjpeg calls this with the whole buffer full, whatever free_in_buffer says.
    writeBytes(jpeg, kBufferBytes);
    startDestination(jpeg);
    return TRUE;
}

void finishDestination(j_compress_ptr jpeg) { writeBytes(jpeg, kBufferBytes - jpeg->dest->free_in_buffer); }

// Everything that may jump, in a frame of its own that holds only plain data.
bool compress(JpegSink& sink, jpeg_compress_struct& jpeg, const EncodedPicture& picture, int quality,
              std::span<const std::uint8_t> iccProfile, const std::vector<std::uint8_t>& app1,
              const std::function<void(double)>* progress) {
    if (setjmp(sink.jump)) return false;
    jpeg_create_compress(&jpeg);
    jpeg.dest = &sink.destination;
    jpeg.image_width = picture.width;
    jpeg.image_height = picture.height;
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    const int chroma = quality >= kFullChromaQuality ? 1 : 2;
    jpeg.comp_info[0].h_samp_factor = chroma;
    jpeg.comp_info[0].v_samp_factor = chroma;
    jpeg.comp_info[1].h_samp_factor = jpeg.comp_info[1].v_samp_factor = 1;
    jpeg.comp_info[2].h_samp_factor = jpeg.comp_info[2].v_samp_factor = 1;
    jpeg.optimize_coding = kOptimiseHuffman ? TRUE : FALSE;
    // An Exif file has its APP1 segment right after the start of the image,
    // where strict readers look for it: no JFIF segment before it.
    jpeg.write_JFIF_header = app1.empty() ? TRUE : FALSE;
    jpeg.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&jpeg, TRUE);
    if (!app1.empty()) jpeg_write_marker(&jpeg, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    if (!iccProfile.empty())
        jpeg_write_icc_profile(&jpeg, iccProfile.data(), static_cast<unsigned>(iccProfile.size()));
    const std::size_t rowBytes = std::size_t{picture.width} * 3;
    constexpr JDIMENSION kRowsAtOnce = 16;
    JSAMPROW rows[kRowsAtOnce];
    while (jpeg.next_scanline < jpeg.image_height) {
        const JDIMENSION count = std::min(kRowsAtOnce, jpeg.image_height - jpeg.next_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(picture.samples8.data() + (jpeg.next_scanline + i) * rowBytes);
        jpeg_write_scanlines(&jpeg, rows, count);
        if (*progress && jpeg.next_scanline % 256 < kRowsAtOnce)
            (*progress)(static_cast<double>(jpeg.next_scanline) / jpeg.image_height);
    }
    jpeg_finish_compress(&jpeg);
    return true;
}

}  // namespace

std::optional<std::string> writeJpegAtomically(const std::string& path, const EncodedPicture& picture, int quality,
                                               std::span<const std::uint8_t> iccProfile,
                                               std::span<const std::uint8_t> exif,
                                               const std::function<void(double)>& progress) {
    if (path.empty()) return "no output path given";
    if (path.find('\0') != std::string::npos) return "the output path holds a NUL character";
    if (picture.bits != 8) return "a JPEG holds 8 bits a sample only";
    if (!picture.consistent()) return "cannot encode the JPEG: no picture";
    if (picture.width > JPEG_MAX_DIMENSION || picture.height > JPEG_MAX_DIMENSION)
        return "cannot encode the JPEG: a JPEG is at most 65500 pixels wide and high";
    if (quality < 1 || quality > 100) return "the JPEG quality must be 1 to 100";
    if (exif.size() > kLargestExif) return "cannot encode the JPEG: the EXIF block is larger than a segment holds";
    if (iccProfile.size() > 0xFFFFFFFFu) return "cannot encode the JPEG: the profile is too large";
    std::vector<std::uint8_t> app1;
    if (!exif.empty()) {
        app1 = {'E', 'x', 'i', 'f', 0, 0};
        app1.insert(app1.end(), exif.begin(), exif.end());
    }

    common::AtomicFile file(path);
    if (!file.valid()) return file.error();
    std::vector<std::uint8_t> buffer(kBufferBytes);
    JpegSink sink;
    sink.file = &file;
    sink.buffer = buffer.data();
    sink.destination.init_destination = startDestination;
    sink.destination.empty_output_buffer = emptyBuffer;
    sink.destination.term_destination = finishDestination;
    jpeg_compress_struct jpeg{};
    // The error manager comes first in the sink: failEncoding finds the sink through it.
    jpeg.err = jpeg_std_error(&sink.errors);
    sink.errors.error_exit = failEncoding;
    sink.errors.emit_message = ignoreMessage;
    const bool ok = compress(sink, jpeg, picture, quality, iccProfile, app1, &progress);
    jpeg_destroy_compress(&jpeg);
    if (!ok) return sink.message[0] != '\0' ? std::string(sink.message) : std::string("cannot encode the JPEG");
    if (!file.commit()) return file.error();
    return std::nullopt;
}

}  // namespace render
