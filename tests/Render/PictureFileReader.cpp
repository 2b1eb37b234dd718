/*
 * Reads PNG, TIFF and JPEG files back through their usual libraries into one common form: size,
 * depth, interleaved RGB samples, colour profile and Exif fields. PNG and JPEG hand their Exif
 * bytes to one libexif parser, while TIFF takes the same fields from its own directories through
 * libtiff. Samples are held in 16 bits but keep the file's scale, so 8-bit white is 255. A file
 * that can't be opened or decoded gives nullopt. libpng and libjpeg report errors by a long jump,
 * which dictates the order of the declarations and calls in their readers.
 */
#include "PictureFileReader.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>

namespace tests::render {
namespace {

// libexif counts references; this drops the one that exif_data_new handed out.
struct ExifDataReleaser {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// The stored size may include a terminating zero or lack one, so the length is the shorter of the
// two: "ABC" stored in 4 bytes gives 3 characters. A missing, empty or non-ASCII entry gives
// nullopt.
std::optional<std::string> text(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (entry == nullptr || entry->format != EXIF_FORMAT_ASCII || entry->size == 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(entry->data), strnlen(reinterpret_cast<const char*>(entry->data), entry->size));
}

// The number lies in the byte order of the Exif block, not the machine's, so the block is asked
// for it. An entry of another format, such as a long, gives nullopt rather than a misread value.
std::optional<int> shortValue(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT) return std::nullopt;
    return exif_get_short(entry->data, exif_data_get_byte_order(data));
}

// 1/250 gives 0.004; a zero denominator counts as no value.
std::optional<double> rationalValue(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (entry == nullptr || entry->format != EXIF_FORMAT_RATIONAL) return std::nullopt;
    const ExifRational r = exif_get_rational(entry->data, exif_data_get_byte_order(data));
    return r.denominator == 0 ? std::nullopt : std::optional<double>(static_cast<double>(r.numerator) / r.denominator);
}

// Expects the bytes to begin with the "Exif" header and its two zeros, as they do in a JPEG
// marker. A block whose main directory has no entries counts as no Exif, whatever its other
// directories hold.
std::optional<ExifSeen> parseExifSegment(const unsigned char* bytes, std::size_t size) {
    const std::unique_ptr<ExifData, ExifDataReleaser> data(exif_data_new());
    // As read, without the defaults libexif would add to follow the standard.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), bytes, static_cast<unsigned>(size));
    if (data->ifd[EXIF_IFD_0]->count == 0) return std::nullopt;
    ExifSeen seen;
    ExifData* d = data.get();
    seen.make = text(d, EXIF_IFD_0, EXIF_TAG_MAKE);
    seen.model = text(d, EXIF_IFD_0, EXIF_TAG_MODEL);
    seen.dateTime = text(d, EXIF_IFD_0, EXIF_TAG_DATE_TIME);
    seen.orientation = shortValue(d, EXIF_IFD_0, EXIF_TAG_ORIENTATION);
    // Records presence alone: any one of the three tags sets it, whatever its value.
    seen.resolution = exif_content_get_entry(d->ifd[EXIF_IFD_0], EXIF_TAG_X_RESOLUTION) != nullptr ||
                      exif_content_get_entry(d->ifd[EXIF_IFD_0], EXIF_TAG_Y_RESOLUTION) != nullptr ||
                      exif_content_get_entry(d->ifd[EXIF_IFD_0], EXIF_TAG_RESOLUTION_UNIT) != nullptr;
    seen.dateTimeOriginal = text(d, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    seen.lensMake = text(d, EXIF_IFD_EXIF, EXIF_TAG_LENS_MAKE);
    seen.lensModel = text(d, EXIF_IFD_EXIF, EXIF_TAG_LENS_MODEL);
    seen.iso = shortValue(d, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS);
    seen.colorSpace = shortValue(d, EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE);
    seen.exposureTime = rationalValue(d, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME);
    seen.fNumber = rationalValue(d, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER);
    seen.focalLength = rationalValue(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH);
    return seen;
}

// Widens without scaling: 255 stays 255 and does not become 65535.
std::vector<std::uint16_t> widen(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

// Takes a bare block that starts at the TIFF header, as PNG stores it, and puts the six-byte JPEG
// prefix in front so that both formats share one parser.
std::optional<ExifSeen> parseExifBlock(const std::vector<std::uint8_t>& block) {
    std::vector<std::uint8_t> segment{'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), block.begin(), block.end());
    return parseExifSegment(segment.data(), segment.size());
}

std::optional<PictureRead> readPngFile(const std::filesystem::path& path) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Plain data only from here to the end: libpng's errors jump back here.
    const auto owner = std::make_unique<PictureRead>();
    PictureRead* read = owner.get();
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> bytes;
    // Returns 0 when first called and nonzero when libpng jumps back after an error. Both structs
    // exist by then, so this branch can release them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    read->width = png_get_image_width(png, info);
    read->height = png_get_image_height(png, info);
    read->bits = png_get_bit_depth(png, info);
    // png_error does not return; it lands in the branch above. Grey, palette and alpha pictures
    // thus give nullopt, and what follows can count on three samples a pixel.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB) png_error(png, "not RGB");
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    // The profile bytes belong to libpng, so they are copied before the structs are destroyed.
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) != 0)
        read->iccProfile.assign(profile, profile + profileLength);
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifLength, &exif) != 0)
        read->exif = parseExifBlock(std::vector<std::uint8_t>(exif, exif + exifLength));
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    bytes.resize(rowBytes * read->height);
    rows.resize(read->height);
    // The row pointers point into bytes, which must have its final size by now, since a later
    // resize could move the buffer.
    for (std::uint32_t y = 0; y < read->height; ++y) rows[y] = bytes.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (read->bits == 8) {
        read->samples = widen(bytes);
    } else {
        read->samples.resize(bytes.size() / 2);
        // PNG stores 16-bit samples with the high byte first: 0x12, 0x34 becomes 0x1234 on any
        // machine.
        for (std::size_t i = 0; i < read->samples.size(); ++i)
            read->samples[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    return std::move(*owner);
}

namespace {

// libtiff hands a rational out as a float or a double, as its definition of
// the field says.
std::optional<double> tiffRational(TIFF* tiff, std::uint32_t tag) {
    const TIFFField* field = TIFFFindField(tiff, tag, TIFF_ANY);
    if (field == nullptr) return std::nullopt;
    // libtiff writes through the pointer with the field's own width, so a double written into a
    // float would overrun it.
    if (TIFFFieldSetGetSize(field) == 8) {
        double value = 0;
        return TIFFGetField(tiff, tag, &value) ? std::optional<double>(value) : std::nullopt;
    }
    float value = 0;
    return TIFFGetField(tiff, tag, &value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

std::optional<PictureRead> readTiffFile(const std::filesystem::path& path) {
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "r"), &TIFFClose);
    if (!tiff) return std::nullopt;
    TIFF* t = tiff.get();
    PictureRead read;
    // These stay zero if libtiff does not fill them in, and the check below then turns the file
    // down.
    std::uint16_t bits = 0, samplesPerPixel = 0, planar = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &read.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &read.height);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetField(t, TIFFTAG_PLANARCONFIG, &planar);
    // Interleaved storage is needed because each scanline is appended as whole RGB pixels.
    if (samplesPerPixel != 3 || planar != PLANARCONFIG_CONTIG || (bits != 8 && bits != 16)) return std::nullopt;
    read.bits = bits;
    std::uint32_t profileLength = 0;
    void* profile = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &profileLength, &profile))
        read.iccProfile.assign(static_cast<std::uint8_t*>(profile), static_cast<std::uint8_t*>(profile) + profileLength);
    const tmsize_t lineBytes = TIFFScanlineSize(t);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
    for (std::uint32_t y = 0; y < read.height; ++y) {
        if (TIFFReadScanline(t, line.data(), y) < 0) return std::nullopt;
        if (bits == 8) {
            read.samples.insert(read.samples.end(), line.begin(), line.end());
        } else {
            // libtiff has already put 16-bit samples into the machine's byte order, so no swap is
            // made here, unlike for PNG.
            const auto* samples = reinterpret_cast<const std::uint16_t*>(line.data());
            read.samples.insert(read.samples.end(), samples, samples + line.size() / 2);
        }
    }
    ExifSeen seen;
    char* value = nullptr;
    std::uint16_t orientation = 0;
    if (TIFFGetField(t, TIFFTAG_MAKE, &value)) seen.make = value;
    if (TIFFGetField(t, TIFFTAG_MODEL, &value)) seen.model = value;
    if (TIFFGetField(t, TIFFTAG_DATETIME, &value)) seen.dateTime = value;
    if (TIFFGetField(t, TIFFTAG_ORIENTATION, &orientation)) seen.orientation = orientation;
    std::uint64_t exifOffset = 0;
    // Reading the Exif directory replaces the current one, so the pixels and the main directory's
    // tags must have been read before this.
    if (TIFFGetField(t, TIFFTAG_EXIFIFD, &exifOffset) && TIFFReadEXIFDirectory(t, exifOffset)) {
        if (TIFFGetField(t, EXIFTAG_DATETIMEORIGINAL, &value)) seen.dateTimeOriginal = value;
        if (TIFFGetField(t, EXIFTAG_LENSMAKE, &value)) seen.lensMake = value;
        if (TIFFGetField(t, EXIFTAG_LENSMODEL, &value)) seen.lensModel = value;
        std::uint16_t count = 0, colorSpace = 0;
        std::uint16_t* iso = nullptr;
        // libtiff gives this tag as a count and an array; the first value is taken.
        if (TIFFGetField(t, EXIFTAG_ISOSPEEDRATINGS, &count, &iso) && count > 0) seen.iso = iso[0];
        if (TIFFGetField(t, EXIFTAG_COLORSPACE, &colorSpace)) seen.colorSpace = colorSpace;
        seen.exposureTime = tiffRational(t, EXIFTAG_EXPOSURETIME);
        seen.fNumber = tiffRational(t, EXIFTAG_FNUMBER);
        seen.focalLength = tiffRational(t, EXIFTAG_FOCALLENGTH);
    }
    // Exif counts as present once a make or an orientation was found; a file with neither reports
    // none, even if other fields were read.
    if (seen.make || seen.orientation) read.exif = seen;
    return read;
}

namespace {

// The manager must stay the first member: libjpeg keeps a pointer to it, which jumpOut casts back
// to the whole struct to reach the jump buffer.
struct JpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

// Replaces libjpeg's default handler, which would end the process. libjpeg requires that this
// handler does not return.
[[noreturn]] void jumpOut(j_common_ptr jpeg) { std::longjmp(reinterpret_cast<JpegErrors*>(jpeg->err)->jump, 1); }

}  // namespace

std::optional<PictureRead> readJpegFile(const std::filesystem::path& path) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    auto read = std::make_unique<PictureRead>();
    std::vector<std::uint8_t> row;
    JpegErrors errors;
    jpeg_decompress_struct jpeg{};
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOut;
    // Set before the decompressor is created, because creation can itself report an error. The
    // struct starts zeroed, so destroying it is then harmless.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&jpeg);
        return std::nullopt;
    }
    jpeg_create_decompress(&jpeg);
    jpeg_stdio_src(&jpeg, file.get());
    // libjpeg drops application markers unless told to keep them before the header is read. Exif
    // travels in APP1 and the colour profile in APP2; 0xFFFF keeps markers of full length.
    jpeg_save_markers(&jpeg, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&jpeg, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&jpeg, TRUE);
    JOCTET* profile = nullptr;
    unsigned profileLength = 0;
    // Joins a profile split over several APP2 markers into one malloc'd buffer, which the caller
    // must free.
    if (jpeg_read_icc_profile(&jpeg, &profile, &profileLength)) {
        read->iccProfile.assign(profile, profile + profileLength);
        std::free(profile);
    }
    // Other kinds of data also use APP1, hence the test of the prefix. If several markers match,
    // the last one decides.
    for (jpeg_saved_marker_ptr marker = jpeg.marker_list; marker != nullptr; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length > 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0)
            read->exif = parseExifSegment(marker->data, marker->data_length);
    // Has to be set after the header is read, which picks a default, and before decompression
    // starts. It fixes three bytes a pixel, which the row size below relies on.
    jpeg.out_color_space = JCS_RGB;
    jpeg_start_decompress(&jpeg);
    read->width = jpeg.output_width;
    read->height = jpeg.output_height;
    read->bits = 8;
    row.resize(std::size_t{jpeg.output_width} * 3);
    // jpeg_read_scanlines advances output_scanline itself, which is what ends the loop.
    while (jpeg.output_scanline < jpeg.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&jpeg, rows, 1);
        read->samples.insert(read->samples.end(), row.begin(), row.end());
    }
    jpeg_finish_decompress(&jpeg);
    jpeg_destroy_decompress(&jpeg);
    return std::move(*read);
}

}  // namespace tests::render
