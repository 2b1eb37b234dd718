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

// Row y as the PNG holds it: 8-bit samples as they are, 16-bit ones
// big-endian (into `scratch`).
const std::uint8_t* pngRow(const EncodedPicture& picture, std::uint32_t y, std::vector<std::uint8_t>& scratch) {
    const std::size_t samples = static_cast<std::size_t>(picture.width) * 3;
    if (picture.bits == 8) return picture.samples8.data() + y * samples;
    scratch.resize(samples * 2);
    const std::uint16_t* __restrict row = picture.samples16.data() + y * samples;
    std::uint8_t* __restrict out = scratch.data();
    for (std::size_t i = 0; i < samples; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(row[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(row[i]);
    }
    return scratch.data();
}

// Rows [first, last) filtered (with Sub, each byte less the one a pixel to
// its left, when compressing; with None when storing) and deflated without a
// zlib header.
CompressedPiece compressRows(const EncodedPicture& picture, std::uint32_t first, std::uint32_t last,
                             PngCompression compression, bool endsStream) {
    const std::size_t pixelBytes = picture.bits / 8 * 3;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * pixelBytes;
    std::vector<std::uint8_t> filtered((last - first) * (rowBytes + 1)), scratch;
    for (std::uint32_t y = first; y < last; ++y) {
        const std::uint8_t* __restrict row = pngRow(picture, y, scratch);
        std::uint8_t* __restrict out = filtered.data() + (y - first) * (rowBytes + 1);
        if (compression == PngCompression::none) {
            out[0] = 0;  // PNG filter type None
            std::copy_n(row, rowBytes, out + 1);
            continue;
        }
        out[0] = 1;  // PNG filter type Sub
        std::copy_n(row, std::min(pixelBytes, rowBytes), out + 1);
        for (std::size_t i = pixelBytes; i < rowBytes; ++i)
            out[1 + i] = static_cast<std::uint8_t>(row[i] - row[i - pixelBytes]);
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

// The picture's pieces, compressed a batch at a time on several threads so
// that only a batch is held besides the picture.
class PieceSource {
public:
    PieceSource(const EncodedPicture& picture, PngCompression compression, unsigned threads,
                const std::function<void(double)>& progress)
        : picture_(picture), compression_(compression), threads_(threads), progress_(progress) {
        const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3 * (picture.bits / 8) + 1;
        rowsPerPiece_ = static_cast<std::uint32_t>(std::clamp<std::size_t>(kPieceBytes / rowBytes, 1, picture.height));
        count_ = (picture.height + rowsPerPiece_ - 1) / rowsPerPiece_;
    }

    bool done() const { return next_ >= count_; }
    const std::vector<CompressedPiece>& batch() const { return batch_; }
    uLong adler() const { return adler_; }
    const std::string& failure() const { return failure_; }

    // Compresses the next few pieces into batch(); false, with failure() set,
    // when that cannot be done (out of memory, zlib refusing). Kept out of
    // line: its strings must not live in the frame libpng may jump back to.
    [[gnu::noinline]] bool compressNextBatch() noexcept {
        try {
            const std::size_t first = next_, size = std::min<std::size_t>(count_ - next_, std::size_t{threads_} * 2);
            batch_.assign(size, CompressedPiece{});
            forEachPiece(
                size, threads_,
                [&](std::size_t i, unsigned) {
                    const std::size_t piece = first + i;
                    const auto top = static_cast<std::uint32_t>(piece * rowsPerPiece_);
                    const std::uint32_t bottom = std::min(picture_.height, top + rowsPerPiece_);
                    batch_[i] = compressRows(picture_, top, bottom, compression_, piece + 1 == count_);
                },
                [&](std::size_t done) {
                    if (progress_) progress_(static_cast<double>(first + done) / static_cast<double>(count_));
                });
            for (const CompressedPiece& piece : batch_)
                adler_ = adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.filteredLength));
            next_ += size;
            return true;
        } catch (const std::bad_alloc&) {
            failure_ = "cannot encode the PNG: out of memory";
        } catch (const std::exception& e) {
            failure_ = std::string("cannot encode the PNG: ") + e.what();
        }
        return false;
    }

private:
    const EncodedPicture& picture_;
    PngCompression compression_;
    unsigned threads_;
    const std::function<void(double)>& progress_;
    std::uint32_t rowsPerPiece_ = 1;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    std::vector<CompressedPiece> batch_;
    uLong adler_ = 1;
    std::string failure_;
};

// The signature and header chunks through libpng, then the zlib stream (its
// header, the pieces as IDAT chunks batch by batch, its checksum) and the end
// chunk. Nothing here but libpng's own calls may fail by jumping: the pieces
// are compressed in a call that returns normally.
// The profile and the EXIF block go before the pixels, where readers look
// for them.
struct PngExtras {
    bool srgbChunk = false;
    std::span<const std::uint8_t> iccProfile;
    std::span<const std::uint8_t> exif;
};

bool writeChunks(PngSink& sink, const EncodedPicture& picture, const PngExtras& extras, PieceSource& pieces) {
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
    png_set_IHDR(png, info, picture.width, picture.height, static_cast<int>(picture.bits), PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (!extras.iccProfile.empty())
        // libpng deflates the profile itself; the name is free text.
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, extras.iccProfile.data(),
                     static_cast<png_uint_32>(extras.iccProfile.size()));
    else if (extras.srgbChunk)
        png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (!extras.exif.empty())
        // libpng copies the block; it only reads through the pointer.
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(extras.exif.size()),
                       const_cast<png_bytep>(extras.exif.data()));
    png_write_info(png, info);
    static const png_byte idat[5] = "IDAT", iend[5] = "IEND";
    // A zlib header: deflate with a 32 KiB window, fastest-compression flag
    // (also right for stored blocks).
    static const png_byte zlibHeader[2] = {0x78, 0x01};
    png_write_chunk(png, idat, zlibHeader, sizeof zlibHeader);
    while (!pieces.done()) {
        if (!pieces.compressNextBatch()) {
            std::snprintf(sink.message, sizeof sink.message, "%s", pieces.failure().c_str());
            png_destroy_write_struct(&png, &info);
            return false;
        }
        for (const CompressedPiece& piece : pieces.batch()) png_write_chunk(png, idat, piece.bytes.data(), piece.bytes.size());
    }
    const uLong adler = pieces.adler();
    const png_byte checksum[4] = {static_cast<png_byte>(adler >> 24), static_cast<png_byte>(adler >> 16),
                                  static_cast<png_byte>(adler >> 8), static_cast<png_byte>(adler)};
    png_write_chunk(png, idat, checksum, sizeof checksum);
    png_write_chunk(png, iend, nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::optional<std::string> writePngAtomically(const std::string& path, const EncodedPicture& picture,
                                              const PictureOutput& output, std::span<const std::uint8_t> iccProfile,
                                              std::span<const std::uint8_t> exif, unsigned threads,
                                              const std::function<void(double)>& progress) {
    if (path.empty()) return "no output path given";
    if (path.find('\0') != std::string::npos) return "the output path holds a NUL character";
    if (!picture.consistent()) return "cannot encode the PNG: no picture";
    if (exif.size() > 0x7FFFFFFF || iccProfile.size() > 0x7FFFFFFF) return "cannot encode the PNG: metadata too large";

    common::AtomicFile file(path);
    if (!file.valid()) return file.error();
    PngSink sink;
    sink.file = &file;
    PieceSource pieces(picture, output.pngCompression, std::max(1u, threads), progress);
    const PngExtras extras{output.colourSpace == OutputColourSpace::srgb, iccProfile, exif};
    if (!writeChunks(sink, picture, extras, pieces)) return std::string(sink.message);
    if (!file.commit()) return file.error();
    return std::nullopt;
}

}  // namespace render
