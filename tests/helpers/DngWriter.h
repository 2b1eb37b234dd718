#pragma once

#include "TiffBuilder.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Writes small, valid little-endian DNG files for test fixtures. A file holds
// the structural tags every DNG needs (NewSubFileType, size, BitsPerSample 16,
// Compression 1, PhotometricInterpretation, one strip, SamplesPerPixel,
// PlanarConfiguration 1, DNGVersion 1.4, DNGBackwardVersion 1.1) and, beyond
// those, only the tags whose fields are set in the description.
//
// Layout: without a preview, IFD0 is the raw image. With a preview, IFD0 is the
// JPEG preview (NewSubFileType 1) and the raw image is its only SubIFD.
// File-wide tags (camera names, Orientation, colour and white-balance tags,
// EXIF and GPS directories) always go into IFD0; tags that describe the raw
// image itself (CFA pattern, black and white levels, ActiveArea, default crop)
// go into the raw image's directory.
namespace tests::helpers {

// CFARepeatPatternDim and CFAPattern: `colours` holds rows x columns colour
// indices row by row (0 red, 1 green, 2 blue). 2 x 2 for Bayer sensors, 6 x 6 for
// X-Trans-like ones.
struct CfaPattern {
    std::uint16_t rows = 2;
    std::uint16_t columns = 2;
    std::vector<std::uint8_t> colours;

    static CfaPattern rggb() { return {2, 2, {0, 1, 1, 2}}; }
};

// BlackLevel, with BlackLevelRepeatDim when `repeatDim` (rows, columns) is set.
// `values` holds rows x columns x samplesPerPixel levels (one without a repeat).
struct BlackLevel {
    std::optional<std::pair<std::uint16_t, std::uint16_t>> repeatDim;
    std::vector<std::uint32_t> values;
};

// One GPS coordinate: hemisphere letter ('N', 'S', 'E' or 'W') and degrees,
// minutes and seconds.
struct GpsCoordinate {
    char reference = 'N';
    Rational degrees;
    Rational minutes;
    Rational seconds;
};

struct GpsPosition {
    GpsCoordinate latitude;
    GpsCoordinate longitude;
};

// Tags of the EXIF directory.
struct ExifRecord {
    std::optional<std::uint16_t> iso;     // ISOSpeedRatings
    std::optional<Rational> exposureTime; // seconds
    std::optional<Rational> fNumber;
    std::optional<Rational> focalLength;  // millimetres
    std::optional<std::string> lensMake;  // 42035
    std::optional<std::string> lensModel; // 42036

    bool empty() const { return !iso && !exposureTime && !fNumber && !focalLength && !lensMake && !lensModel; }
};

// DefaultCropOrigin and DefaultCropSize, relative to the active area.
struct DefaultCrop {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// ActiveArea: top, left, bottom, right in raw-frame rows and columns.
struct ActiveArea {
    std::uint32_t top = 0;
    std::uint32_t left = 0;
    std::uint32_t bottom = 0;
    std::uint32_t right = 0;
};

// A preview of a generated picture (see previewPixels()), stored as a JPEG
// (see previewJpeg()) or as uncompressed 8-bit RGB samples.
struct JpegPreview {
    std::uint32_t width = 64;
    std::uint32_t height = 48;
    bool exifBlock = false;    // begin the JPEG with an APP1 "Exif" block
    bool uncompressed = false; // 8-bit RGB samples instead of a JPEG
};

// How the raw image's samples are stored.
enum class RawStorage {
    Uncompressed16, // 16-bit little-endian samples
    Packed12,       // the top 12 bits of each sample, packed most significant bit first,
                    // each row from a new byte: read through the decoder's bit reader
    LossyJpeg,      // one baseline JPEG of the samples' high bytes (lossy DNG; 3 samples per pixel)
};

struct DngDescription {
    // The raw image.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // 1 with a CFA pattern (mosaic) or without one (monochrome LinearRaw);
    // 3 for demosaiced LinearRaw data. A CFA pattern needs 1.
    std::uint16_t samplesPerPixel = 1;
    std::optional<CfaPattern> cfa; // absent: PhotometricInterpretation LinearRaw
    // width x height x samplesPerPixel samples, row by row, samples of a pixel
    // together. Empty writes zeros.
    std::vector<std::uint16_t> samples;
    RawStorage storage = RawStorage::Uncompressed16;

    // Raw-image directory.
    std::optional<BlackLevel> blackLevel;
    std::optional<std::uint32_t> whiteLevel;
    std::optional<ActiveArea> activeArea;
    std::optional<DefaultCrop> defaultCrop;

    // IFD0.
    std::optional<std::string> make;
    std::optional<std::string> model;
    std::optional<std::string> uniqueCameraModel;
    std::optional<std::uint16_t> orientation; // TIFF orientation 1 to 8
    std::optional<std::vector<Rational>> asShotNeutral;
    std::optional<SignedRational> baselineExposure;
    std::optional<std::vector<SignedRational>> colorMatrix1; // row by row, 3 columns
    std::optional<std::uint16_t> calibrationIlluminant1;     // EXIF LightSource code
    ExifRecord exif;
    std::optional<GpsPosition> gps;
    std::optional<JpegPreview> preview;
};

// The DNG file of `description`. Throws std::invalid_argument for a description
// that cannot be written (sizes that do not match, a CFA with several samples).
std::vector<std::uint8_t> writeDng(const DngDescription& description);

// Writes the same bytes to `path`; throws std::runtime_error when that fails.
void writeDngFile(const DngDescription& description, const std::filesystem::path& path);

// The picture of a preview: a deterministic colour ramp, 8-bit RGB, row by row.
std::vector<std::uint8_t> previewPixels(const JpegPreview& preview);

// The JPEG that writeDng() embeds for `preview`.
std::vector<std::uint8_t> previewJpeg(const JpegPreview& preview);

} // namespace tests::helpers
