#pragma once
// Ground truth for the demosaic benchmark, made from a real Bayer raw without
// interpolation: each 2x2 cell of the mosaic gives one full-colour pixel (its
// red, the mean of its two greens, its blue), black subtracted per channel and
// the camera's as-shot balance applied (green 1), each sample clipped at the
// sensor's white level after balance, then 2x2 of those pixels are averaged to
// take out sensor noise. Values are linear camera RGB, treated as linear sRGB,
// 1 the white level. brightenForMosaics (DemosaicGroundTruthMosaic.h) then
// scales them so that the mosaics reach white and quantises them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct TruthPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<float> rgb;  // width * height * 3, row by row, 0..1

    const float* pixel(std::uint32_t x, std::uint32_t y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

// Where a truth came from, for the reports.
struct TruthOrigin {
    std::string camera;
    std::uint32_t sensorWidth = 0;  // visible area of the raw
    std::uint32_t sensorHeight = 0;
    float balance[3] = {1, 1, 1};   // multipliers applied (green 1)
    bool balanceFromDaylight = false;  // the file had no as-shot balance
    float brightening = 1;             // the factor of brightenForMosaics
};

// The truth of the raw at `path`, or nothing with `error` saying why (not a
// Bayer mosaic, sensor data not whole, too small, ...).
std::optional<TruthPicture> groundTruthFromRaw(const std::string& path, TruthOrigin& origin, std::string& error);

// The 16-bit step of the stored mosaics: brightened truth values are multiples of 1 / kTruthWhite.
inline constexpr std::uint32_t kTruthWhite = 65535;

}  // namespace bench
