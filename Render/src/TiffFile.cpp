#include "TiffFile.h"

#include "ParallelWork.h"

#include <Common/AtomicFile.h>

#include <libexif/exif-data.h>
#include <tiffio.h>
#include <libdeflate.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace render {
namespace {

// Compression measured with libtiff's codecs on a camera picture scaled to
// 6000 x 4000, one core, horizontal differencing throughout:
//   8 bits (72.0 MB raw):  LZW 37.9 MB in 1.65 s, deflate level 1 35.5 MB in
//   0.97 s, level 6 33.1 MB in 4.8 s, ZSTD level 1 32.7 MB in 0.53 s;
//   16 bits (144 MB raw):  LZW 154.7 MB in 4.3 s, deflate 1 118.3 MB in
//   2.85 s, deflate 6 119.9 MB in 4.5 s, ZSTD 1 118.2 MB in 0.50 s.
// ZSTD is the fastest, but few programs beside libtiff read it; deflate is
// read everywhere. So deflate at level 1, through libdeflate (as libtiff
// itself does, same size and speed a core), on every core: strips are
// compressed here in parallel and handed to libtiff as raw strips.
constexpr int kDeflateLevel = 1;
// Strips of about 1 MiB: large enough for deflate to find its matches,
// small enough for readers that load a strip at a time.
constexpr std::size_t kStripBytes = std::size_t{1} << 20;

// libtiff reads and writes through the new file's descriptor, which stays
// the AtomicFile's to close.
struct TiffSink {
    int descriptor = -1;
    const char* path = "";
    char message[300] = "";
};

tmsize_t readFromFile(thandle_t handle, void* data, tmsize_t size) {
    return ::read(static_cast<TiffSink*>(handle)->descriptor, data, static_cast<std::size_t>(size));
}

tmsize_t writeToFile(thandle_t handle, void* data, tmsize_t size) {
    const int descriptor = static_cast<TiffSink*>(handle)->descriptor;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    tmsize_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(descriptor, bytes + written, static_cast<std::size_t>(size - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The system's reason, before libtiff's own words for it.
            auto* sink = static_cast<TiffSink*>(handle);
            if (sink->message[0] == '\0')
                std::snprintf(sink->message, sizeof sink->message, "cannot write %s: %s", sink->path,
                              n < 0 ? std::strerror(errno) : "nothing written");
            return -1;
        }
        written += n;
    }
    return written;
}

toff_t seekInFile(thandle_t handle, toff_t offset, int whence) {
    return static_cast<toff_t>(::lseek(static_cast<TiffSink*>(handle)->descriptor, static_cast<off_t>(offset), whence));
}

int closeNothing(thandle_t) { return 0; }

toff_t fileSize(thandle_t handle) {
    struct stat status {};
    if (::fstat(static_cast<TiffSink*>(handle)->descriptor, &status) != 0) return 0;
    return static_cast<toff_t>(status.st_size);
}

int mapNothing(thandle_t, void**, toff_t*) { return 0; }
void unmapNothing(thandle_t, void*, toff_t) {}

int keepError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto* sink = static_cast<TiffSink*>(user);
    if (sink->message[0] == '\0') {
        char reason[256];
        std::vsnprintf(reason, sizeof reason, format, arguments);
        std::snprintf(sink->message, sizeof sink->message, "cannot encode the TIFF: %s", reason);
    }
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct CompressorFreer {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
struct ExifDataReleaser {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// The EXIF block read back into entries, without the defaults libexif adds
// when it follows the standard to the letter.
std::unique_ptr<ExifData, ExifDataReleaser> parseExif(std::span<const std::uint8_t> exif) {
    std::unique_ptr<ExifData, ExifDataReleaser> data(exif_data_new());
    if (!data) return data;
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    std::vector<std::uint8_t> segment{'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), exif.begin(), exif.end());
    exif_data_load_data(data.get(), segment.data(), static_cast<unsigned>(segment.size()));
    return data;
}

// One EXIF entry as a field of libtiff's current directory, in the form
// libtiff's definition of the field asks for. Tags libtiff does not know in
// that directory, and forms not handled here, are left out.
bool setField(TIFF* tiff, const ExifEntry& entry, ExifByteOrder order) {
    const TIFFField* field = TIFFFindField(tiff, entry.tag, TIFF_ANY);
    if (field == nullptr || entry.data == nullptr || entry.components == 0) return true;
    switch (entry.format) {
        case EXIF_FORMAT_ASCII: {
            const std::string text(reinterpret_cast<const char*>(entry.data),
                                   strnlen(reinterpret_cast<const char*>(entry.data), entry.size));
            return TIFFSetField(tiff, entry.tag, text.c_str()) == 1;
        }
        case EXIF_FORMAT_SHORT: {
            std::vector<std::uint16_t> values(entry.components);
            for (unsigned i = 0; i < entry.components; ++i) values[i] = exif_get_short(entry.data + 2 * i, order);
            if (TIFFFieldSetGetCountSize(field) == 2)
                return TIFFSetField(tiff, entry.tag, static_cast<std::uint16_t>(values.size()), values.data()) == 1;
            return TIFFSetField(tiff, entry.tag, values[0]) == 1;
        }
        case EXIF_FORMAT_RATIONAL: {
            const ExifRational r = exif_get_rational(entry.data, order);
            if (r.denominator == 0) return true;
            const double value = static_cast<double>(r.numerator) / r.denominator;
            if (TIFFFieldSetGetSize(field) == 8) return TIFFSetField(tiff, entry.tag, value) == 1;
            return TIFFSetField(tiff, entry.tag, static_cast<float>(value)) == 1;
        }
        case EXIF_FORMAT_UNDEFINED:
            if (TIFFFieldSetGetCountSize(field) == 2)
                return TIFFSetField(tiff, entry.tag, static_cast<std::uint16_t>(entry.components), entry.data) == 1;
            if (TIFFFieldSetGetCountSize(field) == 4)
                return TIFFSetField(tiff, entry.tag, static_cast<std::uint32_t>(entry.components), entry.data) == 1;
            if (TIFFFieldWriteCount(field) == static_cast<int>(entry.components))
                return TIFFSetField(tiff, entry.tag, entry.data) == 1;
            return true;
        default: return true;
    }
}

bool setFields(TIFF* tiff, const ExifData* data, ExifIfd ifd) {
    const ExifContent* content = data->ifd[ifd];
    const ExifByteOrder order = exif_data_get_byte_order(const_cast<ExifData*>(data));
    for (unsigned i = 0; i < content->count; ++i) {
        const ExifEntry& entry = *content->entries[i];
        // The image's own layout tags are libtiff's to write.
        if (ifd == EXIF_IFD_0 && entry.tag != EXIF_TAG_MAKE && entry.tag != EXIF_TAG_MODEL &&
            entry.tag != EXIF_TAG_DATE_TIME && entry.tag != EXIF_TAG_SOFTWARE)
            continue;
        if (!setField(tiff, entry, order)) return false;
    }
    return true;
}

// A strip as libtiff's deflate codec would store it: each sample less the
// one a pixel to its left (horizontal differencing, on whole 16-bit samples
// at 16 bits, kept in the machine's order as the file is), then a zlib stream.
std::vector<std::uint8_t> compressStrip(const EncodedPicture& picture, std::uint32_t top, std::uint32_t rows) {
    const std::size_t rowSamples = std::size_t{picture.width} * 3;
    const std::size_t sampleBytes = picture.bits / 8;
    std::vector<std::uint8_t> predicted(rows * rowSamples * sampleBytes);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::size_t first = (std::size_t{top} + r) * rowSamples;
        if (picture.bits == 8) {
            const std::uint8_t* __restrict in = picture.samples8.data() + first;
            std::uint8_t* __restrict out = predicted.data() + r * rowSamples;
            std::copy_n(in, std::min<std::size_t>(3, rowSamples), out);
            for (std::size_t i = 3; i < rowSamples; ++i) out[i] = static_cast<std::uint8_t>(in[i] - in[i - 3]);
        } else {
            const std::uint16_t* __restrict in = picture.samples16.data() + first;
            std::vector<std::uint16_t> row(rowSamples);
            std::copy_n(in, std::min<std::size_t>(3, rowSamples), row.begin());
            for (std::size_t i = 3; i < rowSamples; ++i) row[i] = static_cast<std::uint16_t>(in[i] - in[i - 3]);
            std::memcpy(predicted.data() + r * rowSamples * 2, row.data(), rowSamples * 2);
        }
    }
    const std::unique_ptr<libdeflate_compressor, CompressorFreer> compressor(libdeflate_alloc_compressor(kDeflateLevel));
    if (!compressor) throw std::bad_alloc();
    std::vector<std::uint8_t> compressed(libdeflate_zlib_compress_bound(compressor.get(), predicted.size()));
    const std::size_t size = libdeflate_zlib_compress(compressor.get(), predicted.data(), predicted.size(),
                                                      compressed.data(), compressed.size());
    if (size == 0) throw std::runtime_error("a strip could not be compressed");
    compressed.resize(size);
    return compressed;
}

// The strips compressed a batch at a time on every thread, so that only a
// batch is held besides the picture, and written in order.
bool writeStrips(TIFF* tiff, TiffSink& sink, const EncodedPicture& picture, std::uint32_t rowsPerStrip, unsigned threads,
                 const std::function<void(double)>& progress) {
    const std::uint32_t strips = (picture.height + rowsPerStrip - 1) / rowsPerStrip;
    std::vector<std::vector<std::uint8_t>> batch;
    for (std::uint32_t next = 0; next < strips;) {
        const std::uint32_t size = std::min(strips - next, threads * 2);
        batch.assign(size, {});
        try {
            forEachPiece(size, threads, [&](std::size_t i, unsigned) {
                const std::uint32_t top = (next + static_cast<std::uint32_t>(i)) * rowsPerStrip;
                batch[i] = compressStrip(picture, top, std::min(rowsPerStrip, picture.height - top));
            });
        } catch (const std::bad_alloc&) {
            std::snprintf(sink.message, sizeof sink.message, "cannot encode the TIFF: out of memory");
            return false;
        } catch (const std::exception& e) {
            std::snprintf(sink.message, sizeof sink.message, "cannot encode the TIFF: %s", e.what());
            return false;
        }
        for (std::uint32_t i = 0; i < size; ++i)
            if (TIFFWriteRawStrip(tiff, next + i, batch[i].data(), static_cast<tmsize_t>(batch[i].size())) < 0) return false;
        next += size;
        if (progress) progress(static_cast<double>(next) / strips);
    }
    return true;
}

bool writeTiff(TIFF* tiff, TiffSink& sink, const EncodedPicture& picture, std::span<const std::uint8_t> iccProfile,
               const ExifData* exif, unsigned threads, const std::function<void(double)>& progress) {
    // The Exif directory first, so that the image's directory can point to
    // it without being rewritten (which would need the file read back).
    std::uint64_t exifOffset = 0;
    if (exif != nullptr && exif->ifd[EXIF_IFD_EXIF]->count > 0) {
        if (TIFFCreateEXIFDirectory(tiff) != 0 || !setFields(tiff, exif, EXIF_IFD_EXIF) ||
            !TIFFWriteCustomDirectory(tiff, &exifOffset))
            return false;
        // TIFFCreateDirectory sets up a fresh directory without releasing the
        // values of the current one: freed first.
        TIFFFreeDirectory(tiff);
        if (TIFFCreateDirectory(tiff) != 0) return false;
    }
    const std::size_t rowBytes = std::size_t{picture.width} * 3 * (picture.bits / 8);
    const auto rowsPerStrip =
        static_cast<std::uint32_t>(std::clamp<std::size_t>(kStripBytes / rowBytes, 1, picture.height));
    const auto bits = static_cast<std::uint16_t>(picture.bits);
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t{3}) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, std::uint16_t{PHOTOMETRIC_RGB}) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, std::uint16_t{PLANARCONFIG_CONTIG}) &&
              TIFFSetField(tiff, TIFFTAG_ORIENTATION, std::uint16_t{ORIENTATION_TOPLEFT}) &&
              // Required by the baseline; square pixels of no stated size,
              // rather than a print resolution nobody chose.
              TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, std::uint16_t{RESUNIT_NONE}) &&
              TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 1.0f) && TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 1.0f) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, std::uint16_t{COMPRESSION_ADOBE_DEFLATE}) &&
              TIFFSetField(tiff, TIFFTAG_PREDICTOR, std::uint16_t{PREDICTOR_HORIZONTAL});
    if (ok && !iccProfile.empty())
        ok = TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(iccProfile.size()), iccProfile.data());
    if (ok && exif != nullptr) ok = setFields(tiff, exif, EXIF_IFD_0);
    if (ok && exifOffset != 0) ok = TIFFSetField(tiff, TIFFTAG_EXIFIFD, exifOffset);
    return ok && writeStrips(tiff, sink, picture, rowsPerStrip, threads, progress) && TIFFWriteDirectory(tiff);
}

}  // namespace

std::optional<std::string> writeTiffAtomically(const std::string& path, const EncodedPicture& picture,
                                               std::span<const std::uint8_t> iccProfile,
                                               std::span<const std::uint8_t> exif, unsigned threads,
                                               const std::function<void(double)>& progress) {
    if (path.empty()) return "no output path given";
    if (path.find('\0') != std::string::npos) return "the output path holds a NUL character";
    if (!picture.consistent()) return "cannot encode the TIFF: no picture";
    if (iccProfile.size() > 0xFFFFFFFFu) return "cannot encode the TIFF: the profile is too large";
    std::unique_ptr<ExifData, ExifDataReleaser> exifData;
    if (!exif.empty()) {
        exifData = parseExif(exif);
        if (!exifData) return "cannot encode the TIFF: out of memory";
    }

    common::AtomicFile file(path);
    if (!file.valid()) return file.error();
    TiffSink sink;
    sink.descriptor = file.descriptor();
    sink.path = path.c_str();
    const std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) return "cannot encode the TIFF: out of memory";
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepError, &sink);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, &sink);
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt(path.c_str(), "w", &sink, readFromFile, writeToFile,
                                                             seekInFile, closeNothing, fileSize, mapNothing,
                                                             unmapNothing, options.get()));
    bool ok = tiff && writeTiff(tiff.get(), sink, picture, iccProfile, exifData.get(), std::max(1u, threads), progress);
    // Closing flushes what libtiff still holds; its failure is the file's.
    if (tiff) {
        ok = TIFFFlush(tiff.get()) == 1 && ok;
        tiff.reset();
    }
    if (!ok) return sink.message[0] != '\0' ? std::string(sink.message) : std::string("cannot encode the TIFF");
    if (!file.commit()) return file.error();
    return std::nullopt;
}

}  // namespace render
