#include "PngFile.h"

#include "ParallelWork.h"

#include <Common/AtomicFile.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace render {
namespace {

// Pieces of rows compress on separate threads into one zlib stream: each
// piece but the last ends on a byte boundary so that the next can follow. With
// no string matching (stored blocks, or Huffman coding alone) no piece needs
// the data before it, so this costs nothing in size.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

struct CompressedPiece {
    std::vector<std::uint8_t> bytes;
    uLong adler = 1;
    std::size_t filteredLength = 0;
};

// Rows [first, last) filtered (with Sub, each byte less the one a pixel to
// its left, when compressing; with None when storing) and deflated without a
// zlib header.
CompressedPiece compressRows(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t first,
                             std::uint32_t last, PngCompression compression, bool endsStream) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> filtered((last - first) * (rowBytes + 1));
    for (std::uint32_t y = first; y < last; ++y) {
        const std::uint8_t* __restrict row = rgb.data() + y * rowBytes;
        std::uint8_t* __restrict out = filtered.data() + (y - first) * (rowBytes + 1);
        if (compression == PngCompression::none) {
            out[0] = 0;  // PNG filter type None
            std::copy_n(row, rowBytes, out + 1);
            continue;
        }
        out[0] = 1;  // PNG filter type Sub
        std::copy_n(row, std::min<std::size_t>(3, rowBytes), out + 1);
        for (std::size_t i = 3; i < rowBytes; ++i) out[1 + i] = static_cast<std::uint8_t>(row[i] - row[i - 3]);
    }

    CompressedPiece piece;
    piece.filteredLength = filtered.size();
    piece.adler = adler32(1, filtered.data(), static_cast<uInt>(filtered.size()));
    z_stream stream{};
    const bool store = compression == PngCompression::none;
    if (deflateInit2(&stream, store ? 0 : 1, Z_DEFLATED, -15, 8, store ? Z_DEFAULT_STRATEGY : Z_HUFFMAN_ONLY) != Z_OK)
        throw std::bad_alloc();
    piece.bytes.resize(deflateBound(&stream, filtered.size()) + 16);
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(filtered.size());
    const int flush = endsStream ? Z_FINISH : Z_SYNC_FLUSH;
    int result = Z_OK;
    for (;;) {
        stream.next_out = piece.bytes.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(piece.bytes.size() - stream.total_out);
        result = deflate(&stream, flush);
        const bool finished = endsStream ? result == Z_STREAM_END : stream.avail_out != 0;
        if (finished || (result != Z_OK && result != Z_BUF_ERROR)) break;
        piece.bytes.resize(piece.bytes.size() * 2);  // the bound was not enough: more room
    }
    const bool complete = endsStream ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0);
    piece.bytes.resize(stream.total_out);
    deflateEnd(&stream);
    if (!complete) throw std::runtime_error("zlib could not compress the picture");
    return piece;
}

// What libpng writes goes to the file; its errors jump out of its frames, so
// no C++ exception may cross them and no object with a destructor may live
// between setjmp and the jump.
struct PngSink {
    common::AtomicFile* file = nullptr;
    char message[300] = "";
};

void writeToFile(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (!sink->file->write({data, length})) {
        std::snprintf(sink->message, sizeof sink->message, "%s", sink->file->error().c_str());
        png_error(png, sink->message);
    }
}

void flushNothing(png_structp) {}

[[noreturn]] void failEncoding(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    if (message != sink->message) std::snprintf(sink->message, sizeof sink->message, "cannot encode the PNG: %s", message);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The signature and header chunks through libpng, then the zlib stream (its
// header, the pieces as IDAT chunks, its checksum) and the end chunk.
bool writeChunks(PngSink& sink, std::uint32_t width, std::uint32_t height, const std::vector<CompressedPiece>& pieces,
                 const std::uint8_t* checksum) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, failEncoding, ignoreWarning);
    if (png == nullptr) {
        std::snprintf(sink.message, sizeof sink.message, "cannot encode the PNG: out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, writeToFile, flushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    static const png_byte idat[5] = "IDAT", iend[5] = "IEND";
    // A zlib header: deflate with a 32 KiB window, fastest-compression flag
    // (also right for stored blocks).
    static const png_byte zlibHeader[2] = {0x78, 0x01};
    png_write_chunk(png, idat, zlibHeader, sizeof zlibHeader);
    for (const CompressedPiece& piece : pieces) png_write_chunk(png, idat, piece.bytes.data(), piece.bytes.size());
    png_write_chunk(png, idat, checksum, 4);
    png_write_chunk(png, iend, nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::optional<std::string> writePngAtomically(const std::string& path, std::uint32_t width, std::uint32_t height,
                                              const std::vector<std::uint8_t>& rgb, PngCompression compression,
                                              unsigned threads, const std::function<void(double)>& progress) {
    if (path.empty()) return "no output path given";
    if (path.find('\0') != std::string::npos) return "the output path holds a NUL character";
    if (width == 0 || height == 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3)
        return "cannot encode the PNG: no picture";

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + 1;
    const auto rowsPerPiece = static_cast<std::uint32_t>(std::clamp<std::size_t>(kPieceBytes / rowBytes, 1, height));
    const std::size_t count = (height + rowsPerPiece - 1) / rowsPerPiece;
    std::vector<CompressedPiece> pieces(count);
    forEachPiece(
        count, threads,
        [&](std::size_t i, unsigned) {
            const auto first = static_cast<std::uint32_t>(i * rowsPerPiece);
            const std::uint32_t last = std::min(height, first + rowsPerPiece);
            pieces[i] = compressRows(rgb, width, first, last, compression, i + 1 == count);
        },
        [&](std::size_t done) {
            if (progress) progress(static_cast<double>(done) / static_cast<double>(count));
        });

    uLong adler = 1;
    for (const CompressedPiece& piece : pieces)
        adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.filteredLength));
    const std::uint8_t checksum[4] = {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                                      static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};

    common::AtomicFile file(path);
    if (!file.valid()) return file.error();
    PngSink sink;
    sink.file = &file;
    if (!writeChunks(sink, width, height, pieces, checksum)) return std::string(sink.message);
    if (!file.commit()) return file.error();
    return std::nullopt;
}

}  // namespace render
