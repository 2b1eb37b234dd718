// Ground truth from a real Bayer raw (see DemosaicGroundTruth.h): read through
// our develop object, which also tells a whole sensor read from one cut short.

#include "DemosaicGroundTruth.h"

#include <Common/RawKinds.h>
#include <Dravik/DVKRawDevelop.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace bench {
namespace {

// Colour index (0 red, 1 green, 2 blue, 3 second green) of a visible-area
// cell, by the decoder's rule for a packed filters word.
unsigned filterColour(std::uint64_t filters, std::uint64_t row, std::uint64_t column) {
    return static_cast<unsigned>(filters >> ((((row << 1) & 14) | (column & 1)) << 1) & 3);
}

// Whether the packed word describes a 2x2 pattern of one red, two greens and one blue.
bool isBayer(std::uint64_t filters) {
    if (filters <= common::kFullPatternTable || filters == common::kXTransPattern) return false;
    for (std::uint64_t row = 2; row < 8; ++row)
        for (std::uint64_t column = 0; column < 2; ++column)
            if (filterColour(filters, row, column) != filterColour(filters, row & 1, column)) return false;
    std::array<int, 3> count{};
    for (std::uint64_t row = 0; row < 2; ++row)
        for (std::uint64_t column = 0; column < 2; ++column) {
            const unsigned c = filterColour(filters, row, column);
            ++count[c == 3 ? 1 : c];
        }
    return count == std::array<int, 3>{1, 2, 1};
}

}  // namespace

std::optional<TruthPicture> groundTruthFromRaw(const std::string& path, TruthOrigin& origin, std::string& error) {
    DVKRawDevelop develop;
    if (!develop.setupWithRawFile(path)) {
        error = "the decoder does not open it";
        return std::nullopt;
    }
    const std::uint16_t* sensor = develop.unpack();
    if (sensor == nullptr) {
        error = "the sensor data does not unpack";
        return std::nullopt;
    }
    const DVKSensorDataReport& report = develop.sensorDataReport();
    if (report.status != DVKSensorDataStatus::Whole) {
        error = "the sensor data is not whole: " + report.message;
        return std::nullopt;
    }
    if (develop.rawDataType() != common::kMosaicRawData || !isBayer(develop.filters())) {
        error = "not a Bayer mosaic";
        return std::nullopt;
    }
    const std::uint64_t width = develop.imageWidth(), height = develop.imageHeight();
    if (width < 64 || height < 64) {
        error = "the visible area is too small";
        return std::nullopt;
    }

    // As-shot multipliers with green 1; a file without them gets the
    // decoder's daylight ones, and the report says so.
    simd_float4 balance = develop.whiteBalance();
    bool daylight = false;
    if (!(std::isfinite(balance[0]) && std::isfinite(balance[2]) && balance[0] > 0 && balance[2] > 0 && balance[1] > 0)) {
        balance = develop.scaleMul();
        daylight = true;
    }
    const std::array<double, 4> gain{balance[0] / balance[1], 1.0, balance[2] / balance[1], 1.0};

    // The develop object's white level counts from the black common to all
    // channels (the smallest); a channel with more black has less room above it.
    const simd_ushort4 black = develop.cblack();
    const double commonBlack = std::min({black[0], black[1], black[2], black[3]});
    const double white = develop.white() + commonBlack;
    std::array<double, 4> scale{};
    for (std::size_t c = 0; c < 4; ++c) {
        const double room = white - black[c];
        if (room <= 0) {
            error = "the white level does not lie above the black level";
            return std::nullopt;
        }
        scale[c] = gain[c] / room;
    }

    const std::uint64_t filters = develop.filters();
    const std::uint64_t stride = develop.rawWidth();
    const std::uint16_t* origin0 = sensor + develop.marginTop() * stride + develop.marginLeft();
    auto cellValue = [&](std::uint64_t row, std::uint64_t column) {
        const unsigned c = filterColour(filters, row, column);
        const double v = (static_cast<double>(origin0[row * stride + column]) - black[c]) * scale[c];
        return std::make_pair(c == 3 ? 1u : c, std::clamp(v, 0.0, 1.0));
    };

    bool lit = false;
    TruthPicture truth;
    truth.width = static_cast<std::uint32_t>(width / 4);
    truth.height = static_cast<std::uint32_t>(height / 4);
    truth.rgb.resize(static_cast<std::size_t>(truth.width) * truth.height * 3);
    for (std::uint32_t y = 0; y < truth.height; ++y)
        for (std::uint32_t x = 0; x < truth.width; ++x) {
            // Four 2x2 cells: per colour, the sum of its samples and their count.
            std::array<double, 3> sum{};
            std::array<int, 3> count{};
            for (std::uint64_t row = 4ull * y; row < 4ull * y + 4; ++row)
                for (std::uint64_t column = 4ull * x; column < 4ull * x + 4; ++column) {
                    const auto [c, v] = cellValue(row, column);
                    sum[c] += v;
                    ++count[c];
                }
            float* out = truth.rgb.data() + (static_cast<std::size_t>(y) * truth.width + x) * 3;
            for (std::size_t c = 0; c < 3; ++c) out[c] = static_cast<float>(sum[c] / count[c]);
            // A picture with nothing above black is no test of a demosaic.
            if (out[0] + out[1] + out[2] > 0) lit = true;
        }

    if (!lit) {
        error = "the picture is black";
        return std::nullopt;
    }

    const auto& make = develop.deviceMaker();
    const auto& model = develop.deviceModel();
    origin.camera = (make ? *make : std::string("?")) + " " + (model ? *model : std::string("?"));
    origin.sensorWidth = static_cast<std::uint32_t>(width);
    origin.sensorHeight = static_cast<std::uint32_t>(height);
    for (std::size_t c = 0; c < 3; ++c) origin.balance[c] = static_cast<float>(gain[c]);
    origin.balanceFromDaylight = daylight;
    return truth;
}

}  // namespace bench
