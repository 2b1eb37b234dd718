#pragma once
// Ground truth for the demosaic benchmark, made from a real Bayer raw without
// interpolation: each 2x2 cell of the mosaic gives one full-colour pixel (its
// red, the mean of its two greens, its blue), black subtracted per channel and
// the camera's as-shot balance applied (green 1), then 2x2 of those pixels are
// averaged to take out sensor noise. Values are linear camera RGB, treated as
// linear sRGB, with 1 the sensor's white level after balance (clipped there),
// and quantised to the 16-bit steps the mosaic DNGs store them in.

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
};

// The truth of the raw at `path`, or nothing with `error` saying why (not a
// Bayer mosaic, sensor data not whole, too small, ...).
std::optional<TruthPicture> groundTruthFromRaw(const std::string& path, TruthOrigin& origin, std::string& error);

// The 16-bit step of the stored mosaics: truth values are multiples of 1 / kTruthWhite.
inline constexpr std::uint32_t kTruthWhite = 65535;

}  // namespace bench
