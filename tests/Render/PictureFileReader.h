#pragma once
// A written picture file read back with the format's own library: its
// samples, depth, embedded ICC profile and EXIF values, to check what the
// writers produced.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tests::render {

// The EXIF values the tests look at, however the format stores them.
struct ExifSeen {
    std::optional<std::string> make, model, dateTime, dateTimeOriginal, lensMake, lensModel;
    std::optional<int> orientation, iso, colorSpace;
    std::optional<double> exposureTime, fNumber, focalLength;
    bool resolution = false;  // XResolution, YResolution or ResolutionUnit in the EXIF block
};

struct PictureRead {
    std::uint32_t width = 0, height = 0;
    unsigned bits = 0;
    std::vector<std::uint16_t> samples;  // R, G, B per pixel, row by row, at the file's depth
    std::vector<std::uint8_t> iccProfile;
    std::optional<ExifSeen> exif;
};

// Absent when the library cannot read the file.
std::optional<PictureRead> readPngFile(const std::filesystem::path& path);
std::optional<PictureRead> readTiffFile(const std::filesystem::path& path);
std::optional<PictureRead> readJpegFile(const std::filesystem::path& path);

// A TIFF-structured EXIF block (without "Exif\0\0") parsed with libexif.
std::optional<ExifSeen> parseExifBlock(const std::vector<std::uint8_t>& block);

}  // namespace tests::render
