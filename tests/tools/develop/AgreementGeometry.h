#pragma once
// Where two renderings of one raw file meet: each shows its own visible area of
// the sensor frame, turned by its own orientation. Their agreement is measured
// on the part of the sensor both show.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tests::tools::develop {

// A rectangle of the sensor frame, in sensor columns and rows.
struct SensorArea {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;

    std::string text() const; // "WxH at (left, top)"
};

// A visible area and the decoder's flip bits that turn it into the picture:
// 4 swaps rows and columns, then 2 mirrors the rows and 1 the columns of the
// source. Our develop object's orientation 8 is the decoder's 5.
struct OrientedArea {
    SensorArea area;
    int flip = 0;
};

// The decoder's flip for one of our orientation codes.
int flipOfOrientation(std::int64_t orientation);

// The part of the sensor both show, if any.
std::optional<SensorArea> commonArea(const SensorArea& a, const SensorArea& b);

// 8-bit RGB, row by row.
struct RgbPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> samples;
};

struct Agreement {
    SensorArea common;
    double psnr = 0;     // dB over the three channels of the common area; infinite when identical
    int largestDifference = 0;
    std::string problem; // why nothing could be measured, empty otherwise
};

// Compares the pixels of `ours` and `peer` that show the same sensor position.
// Each picture must have its area's size after its flip.
Agreement measureAgreement(const RgbPicture& ours, const OrientedArea& ourArea, const RgbPicture& peer,
                           const OrientedArea& peerArea);

} // namespace tests::tools::develop
