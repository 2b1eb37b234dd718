/*
 * Turns a DngDescription into the bytes of a DNG file. writeDng first checks the description, then
 * builds a directory for the raw image, with its samples encoded as one strip in the chosen
 * storage. Without a preview that directory is the first one and also carries the file-wide tags;
 * with a preview, the preview's directory comes first, carries those tags and holds the raw one as
 * a child. Optional fields that are unset write no tag, so tests can leave out whatever they want
 * to be absent. Serialising to TIFF and JPEG encoding are done by helpers.
 */
#include "DngWriter.h"

#include "JpegEncoder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace tests::helpers {

namespace {

namespace tag {
constexpr std::uint16_t NewSubFileType = 254;
constexpr std::uint16_t ImageWidth = 256;
constexpr std::uint16_t ImageLength = 257;
constexpr std::uint16_t BitsPerSample = 258;
constexpr std::uint16_t Compression = 259;
constexpr std::uint16_t PhotometricInterpretation = 262;
constexpr std::uint16_t Make = 271;
constexpr std::uint16_t Model = 272;
constexpr std::uint16_t Orientation = 274;
constexpr std::uint16_t SamplesPerPixel = 277;
constexpr std::uint16_t RowsPerStrip = 278;
constexpr std::uint16_t PlanarConfiguration = 284;
constexpr std::uint16_t SubIFDs = 330;
constexpr std::uint16_t YCbCrSubSampling = 530;
constexpr std::uint16_t CFARepeatPatternDim = 33421;
constexpr std::uint16_t CFAPattern = 33422;
constexpr std::uint16_t ExposureTime = 33434;
constexpr std::uint16_t FNumber = 33437;
constexpr std::uint16_t ExifIFD = 34665;
constexpr std::uint16_t GPSInfo = 34853;
constexpr std::uint16_t ISOSpeedRatings = 34855;
constexpr std::uint16_t ExifVersion = 36864;
constexpr std::uint16_t FocalLength = 37386;
constexpr std::uint16_t LensMake = 42035;
constexpr std::uint16_t LensModel = 42036;
constexpr std::uint16_t DNGVersion = 50706;
constexpr std::uint16_t DNGBackwardVersion = 50707;
constexpr std::uint16_t UniqueCameraModel = 50708;
constexpr std::uint16_t BlackLevelRepeatDim = 50713;
constexpr std::uint16_t BlackLevel = 50714;
constexpr std::uint16_t WhiteLevel = 50717;
constexpr std::uint16_t DefaultCropOrigin = 50719;
constexpr std::uint16_t DefaultCropSize = 50720;
constexpr std::uint16_t ColorMatrix1 = 50721;
constexpr std::uint16_t AsShotNeutral = 50728;
constexpr std::uint16_t BaselineExposure = 50730;
constexpr std::uint16_t CalibrationIlluminant1 = 50778;
constexpr std::uint16_t ActiveArea = 50829;

// GPS tags are numbered in a space of their own, so these small numbers have their meaning only
// inside the GPS directory.
constexpr std::uint16_t GPSVersionID = 0;
constexpr std::uint16_t GPSLatitudeRef = 1;
constexpr std::uint16_t GPSLatitude = 2;
constexpr std::uint16_t GPSLongitudeRef = 3;
constexpr std::uint16_t GPSLongitude = 4;
} // namespace tag

constexpr std::uint16_t kPhotometricRgb = 2;
constexpr std::uint16_t kPhotometricYCbCr = 6;
constexpr std::uint16_t kPhotometricCfa = 32803;
constexpr std::uint16_t kPhotometricLinearRaw = 34892;
constexpr std::uint16_t kCompressionNone = 1;
constexpr std::uint16_t kCompressionJpeg = 7;
// Equal to kPhotometricLinearRaw, but this is a value of the Compression tag and the other one of
// PhotometricInterpretation.
constexpr std::uint16_t kCompressionLossyJpeg = 34892;

// Runs before anything is encoded, so the functions below may rely on matching sizes without
// testing them again.
void checkDescription(const DngDescription& d) {
    if (d.width == 0 || d.height == 0) throw std::invalid_argument("DNG raw image without a size");
    if (d.samplesPerPixel != 1 && d.samplesPerPixel != 3)
        throw std::invalid_argument("DNG raw image needs 1 or 3 samples per pixel");
    if (d.cfa && d.samplesPerPixel != 1) throw std::invalid_argument("a CFA image has one sample per pixel");
    // A 6 x 6 pattern, for instance, needs exactly 36 colours.
    if (d.cfa && d.cfa->colours.size() != static_cast<std::size_t>(d.cfa->rows) * d.cfa->columns)
        throw std::invalid_argument("CFA pattern size does not match its colours");
    const std::size_t expected = static_cast<std::size_t>(d.width) * d.height * d.samplesPerPixel;
    // An empty sample list is allowed and stands for an image of zeros; any other length must fit
    // exactly.
    if (!d.samples.empty() && d.samples.size() != expected)
        throw std::invalid_argument("DNG raw samples do not match width x height x samplesPerPixel");
    if (d.storage == RawStorage::LossyJpeg && d.samplesPerPixel != 3)
        throw std::invalid_argument("a lossy DNG holds 3 samples per pixel");
}

// Reduces samples to the eight bits JPEG takes by dropping the low byte: 16383 becomes 63. Samples
// that were not given stay 0.
std::vector<std::uint8_t> highBytes(const DngDescription& d) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(d.width) * d.height * d.samplesPerPixel, 0);
    for (std::size_t i = 0; i < d.samples.size(); ++i) bytes[i] = static_cast<std::uint8_t>(d.samples[i] >> 8);
    return bytes;
}

// Keeps the upper 12 bits of each sample and packs them with the highest bit first. The samples
// 0x1230 and 0xABC0 become 0x123 and 0xABC, and so the bytes 12 3A BC.
std::vector<std::uint8_t> packed12(const DngDescription& d) {
    std::vector<std::uint8_t> bytes;
    const std::size_t perRow = static_cast<std::size_t>(d.width) * d.samplesPerPixel;
    for (std::size_t row = 0; row < d.height; ++row) {
        // Starts afresh on each row, so that every row begins on a byte boundary.
        std::uint32_t bits = 0;
        int held = 0;
        for (std::size_t i = 0; i < perRow; ++i) {
            const std::size_t index = row * perRow + i;
            const std::uint16_t sample = index < d.samples.size() ? d.samples[index] : 0;
            // At most four bits are still waiting here, so 16 of the 32 bits are in use. Older
            // bits pushed out at the top have already been written.
            bits = bits << 12 | (sample >> 4);
            held += 12;
            for (; held >= 8; held -= 8) bytes.push_back(static_cast<std::uint8_t>(bits >> (held - 8)));
        }
        // An odd number of samples leaves four bits, which are filled up with zeros: three samples
        // take 36 bits and so five bytes.
        if (held > 0) bytes.push_back(static_cast<std::uint8_t>(bits << (8 - held)));
    }
    return bytes;
}

// The strip of the raw image and its compression.
std::pair<std::vector<std::uint8_t>, std::uint16_t> rawStrip(const DngDescription& d);

std::vector<std::uint8_t> littleEndianSamples(const DngDescription& d) {
    const std::size_t count = static_cast<std::size_t>(d.width) * d.height * d.samplesPerPixel;
    std::vector<std::uint8_t> bytes(count * 2, 0);
    for (std::size_t i = 0; i < d.samples.size(); ++i) {
        // Low byte first, so 0x1234 is stored as 34 12.
        bytes[2 * i] = static_cast<std::uint8_t>(d.samples[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(d.samples[i] >> 8);
    }
    return bytes;
}

void addImageStructure(TiffIfd& ifd, std::uint32_t subFileType, std::uint32_t width, std::uint32_t height,
                       std::uint16_t samplesPerPixel, std::uint16_t bitsPerSample) {
    ifd.addLongs(tag::NewSubFileType, {subFileType});
    ifd.addLongs(tag::ImageWidth, {width});
    ifd.addLongs(tag::ImageLength, {height});
    ifd.addShorts(tag::BitsPerSample, std::vector<std::uint16_t>(samplesPerPixel, bitsPerSample));
    ifd.addShorts(tag::SamplesPerPixel, {samplesPerPixel});
    // One strip covers the full height, which is why each image needs just a single setStrip call.
    ifd.addLongs(tag::RowsPerStrip, {height});
    ifd.addShorts(tag::PlanarConfiguration, {1});
}

// Has to agree with the bytes rawStrip makes for the same storage, or a reader would split the
// strip at the wrong places.
std::uint16_t bitsPerSample(RawStorage storage) {
    switch (storage) {
    case RawStorage::Packed12: return 12;
    case RawStorage::LossyJpeg: return 8;
    case RawStorage::Uncompressed16: break;
    }
    return 16;
}

std::pair<std::vector<std::uint8_t>, std::uint16_t> rawStrip(const DngDescription& d) {
    switch (d.storage) {
    case RawStorage::Packed12: return {packed12(d), kCompressionNone};
    // The encoder is given three bytes per pixel, which is why checkDescription refuses any other
    // sample count for this storage.
    case RawStorage::LossyJpeg: return {encodeJpeg(RgbImage{d.width, d.height, highBytes(d)}, false), kCompressionLossyJpeg};
    case RawStorage::Uncompressed16: break;
    }
    return {littleEndianSamples(d), kCompressionNone};
}

TiffIfd rawImageIfd(const DngDescription& d) {
    TiffIfd ifd;
    addImageStructure(ifd, 0, d.width, d.height, d.samplesPerPixel, bitsPerSample(d.storage));
    auto [strip, compression] = rawStrip(d);
    ifd.addShorts(tag::Compression, {compression});
    // Without a pattern the image is LinearRaw, whether it has one sample per pixel or three.
    ifd.addShorts(tag::PhotometricInterpretation, {d.cfa ? kPhotometricCfa : kPhotometricLinearRaw});
    ifd.setStrip(std::move(strip));

    if (d.cfa) {
        ifd.addShorts(tag::CFARepeatPatternDim, {d.cfa->rows, d.cfa->columns});
        ifd.addBytes(tag::CFAPattern, TiffType::Byte, d.cfa->colours);
    }
    if (d.blackLevel) {
        if (d.blackLevel->repeatDim)
            ifd.addShorts(tag::BlackLevelRepeatDim, {d.blackLevel->repeatDim->first, d.blackLevel->repeatDim->second});
        ifd.addLongs(tag::BlackLevel, d.blackLevel->values);
    }
    if (d.whiteLevel) ifd.addLongs(tag::WhiteLevel, {*d.whiteLevel});
    // ActiveArea lists vertical before horizontal, whereas the crop tags below put the horizontal
    // value first.
    if (d.activeArea)
        ifd.addLongs(tag::ActiveArea,
                     {d.activeArea->top, d.activeArea->left, d.activeArea->bottom, d.activeArea->right});
    if (d.defaultCrop) {
        ifd.addLongs(tag::DefaultCropOrigin, {d.defaultCrop->left, d.defaultCrop->top});
        ifd.addLongs(tag::DefaultCropSize, {d.defaultCrop->width, d.defaultCrop->height});
    }
    return ifd;
}

TiffIfd previewIfd(const JpegPreview& preview) {
    TiffIfd ifd;
    // Subfile type 1 marks a reduced-size version of another image; the raw image has 0.
    addImageStructure(ifd, 1, preview.width, preview.height, 3, 8);
    if (preview.uncompressed) {
        ifd.addShorts(tag::Compression, {kCompressionNone});
        ifd.addShorts(tag::PhotometricInterpretation, {kPhotometricRgb});
        ifd.setStrip(previewPixels(preview));
        return ifd;
    }
    ifd.addShorts(tag::Compression, {kCompressionJpeg});
    ifd.addShorts(tag::PhotometricInterpretation, {kPhotometricYCbCr});
    // libjpeg's default sampling for colour pictures.
    ifd.addShorts(tag::YCbCrSubSampling, {2, 2});
    ifd.setStrip(previewJpeg(preview));
    return ifd;
}

// Only the version is written unconditionally; every other entry depends on its field being set.
TiffIfd exifIfd(const ExifRecord& exif) {
    TiffIfd ifd;
    ifd.addBytes(tag::ExifVersion, TiffType::Undefined, {'0', '2', '3', '0'});
    if (exif.iso) ifd.addShorts(tag::ISOSpeedRatings, {*exif.iso});
    if (exif.exposureTime) ifd.addRationals(tag::ExposureTime, {*exif.exposureTime});
    if (exif.fNumber) ifd.addRationals(tag::FNumber, {*exif.fNumber});
    if (exif.focalLength) ifd.addRationals(tag::FocalLength, {*exif.focalLength});
    if (exif.lensMake) ifd.addAscii(tag::LensMake, *exif.lensMake);
    if (exif.lensModel) ifd.addAscii(tag::LensModel, *exif.lensModel);
    return ifd;
}

TiffIfd gpsIfd(const GpsPosition& gps) {
    TiffIfd ifd;
    ifd.addBytes(tag::GPSVersionID, TiffType::Byte, {2, 3, 0, 0});
    ifd.addAscii(tag::GPSLatitudeRef, std::string(1, gps.latitude.reference));
    ifd.addRationals(tag::GPSLatitude, {gps.latitude.degrees, gps.latitude.minutes, gps.latitude.seconds});
    ifd.addAscii(tag::GPSLongitudeRef, std::string(1, gps.longitude.reference));
    ifd.addRationals(tag::GPSLongitude, {gps.longitude.degrees, gps.longitude.minutes, gps.longitude.seconds});
    return ifd;
}

// Expects the file's first directory, which is the preview's when there is a preview and the raw
// image's otherwise.
void addFileWideTags(TiffIfd& ifd0, const DngDescription& d) {
    ifd0.addBytes(tag::DNGVersion, TiffType::Byte, {1, 4, 0, 0});
    ifd0.addBytes(tag::DNGBackwardVersion, TiffType::Byte, {1, 1, 0, 0});
    if (d.make) ifd0.addAscii(tag::Make, *d.make);
    if (d.model) ifd0.addAscii(tag::Model, *d.model);
    if (d.uniqueCameraModel) ifd0.addAscii(tag::UniqueCameraModel, *d.uniqueCameraModel);
    if (d.orientation) ifd0.addShorts(tag::Orientation, {*d.orientation});
    if (d.asShotNeutral) ifd0.addRationals(tag::AsShotNeutral, *d.asShotNeutral);
    if (d.baselineExposure) ifd0.addSignedRationals(tag::BaselineExposure, {*d.baselineExposure});
    if (d.colorMatrix1) ifd0.addSignedRationals(tag::ColorMatrix1, *d.colorMatrix1);
    if (d.calibrationIlluminant1) ifd0.addShorts(tag::CalibrationIlluminant1, {*d.calibrationIlluminant1});
    if (!d.exif.empty()) ifd0.addChild(tag::ExifIFD, exifIfd(d.exif));
    if (d.gps) ifd0.addChild(tag::GPSInfo, gpsIfd(*d.gps));
}

} // namespace

// Red rises from left to right and green from top to bottom, with blue fixed at 128, so a mirrored
// or turned picture can be told apart. With a width of 32, column 1 gets a red of 8 and column 31
// gets 255.
std::vector<std::uint8_t> previewPixels(const JpegPreview& preview) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(preview.width) * preview.height * 3);
    for (std::uint32_t y = 0; y < preview.height; ++y)
        for (std::uint32_t x = 0; x < preview.width; ++x) {
            // The lower bound of 1 avoids dividing by zero for a picture one pixel wide.
            pixels.push_back(static_cast<std::uint8_t>(x * 255 / std::max(1u, preview.width - 1)));
            pixels.push_back(static_cast<std::uint8_t>(y * 255 / std::max(1u, preview.height - 1)));
            pixels.push_back(128);
        }
    return pixels;
}

// The preview directory stores exactly this result, so tests can call it to get the bytes an
// extracted preview should have.
std::vector<std::uint8_t> previewJpeg(const JpegPreview& preview) {
    return encodeJpeg(RgbImage{preview.width, preview.height, previewPixels(preview)}, preview.exifBlock);
}

std::vector<std::uint8_t> writeDng(const DngDescription& description) {
    checkDescription(description);
    TiffIfd raw = rawImageIfd(description);
    if (!description.preview) {
        addFileWideTags(raw, description);
        return serializeTiff(raw);
    }
    TiffIfd ifd0 = previewIfd(*description.preview);
    addFileWideTags(ifd0, description);
    // The raw directory is moved into its parent here and must not be used afterwards.
    ifd0.addChild(tag::SubIFDs, std::move(raw));
    return serializeTiff(ifd0);
}

void writeDngFile(const DngDescription& description, const std::filesystem::path& path) {
    // Building the bytes before the file is opened means that a rejected description throws
    // without emptying an existing file.
    const std::vector<std::uint8_t> bytes = writeDng(description);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so that a write failing only at that point is still seen by the
    // check below.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

} // namespace tests::helpers
