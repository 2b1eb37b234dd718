/*
 * Averages square blocks of sensor samples colour by colour and applies the colour matrix once per
 * block, so no demosaic is needed. The overload taking a white balance checks the buffer and the
 * layout, finds the white level, derives the levels from it and passes them on. The other overload
 * does the averaging and repeats none of those checks, so its caller must have made them.
 */
#include "ReducedPicture.h"

#include "LayoutProblem.h"
#include "ParallelWork.h"
#include "SensorFrame.h"

#include <Common/RawKinds.h>

#include <algorithm>
#include <array>
#include <numeric>

namespace render {
namespace {

// The block side: whole periods of the pattern, large enough that the
// longer side fits in `longestSide` pixels.
std::uint32_t blockSide(std::uint32_t width, std::uint32_t height, const CfaPattern& pattern, bool mosaic,
                        std::uint32_t longestSide) {
    // A block of whole periods holds the same mix of colours wherever it lies: the side is a
    // multiple of 2 for a 2 x 2 pattern, of 6 for a 6 x 6 one.
    const auto period = mosaic ? static_cast<std::uint32_t>(std::lcm(pattern.rows(), pattern.columns())) : 1u;
    const std::uint32_t longer = std::max(width, height);
    // Both divisions round up, so the picture never exceeds the limit: 6000 pixels for at most 900
    // want a side of 7, which a period of 2 makes 8, giving 750. A limit of 0 counts as 1, to
    // avoid dividing by zero.
    const std::uint32_t wanted = (longer + std::max(longestSide, 1u) - 1) / std::max(longestSide, 1u);
    return std::max(period, (wanted + period - 1) / period * period);
}

}  // namespace

LinearImage reducedPicture(const DVKRawDevelop& develop, const std::uint16_t* sensor, const CfaPattern& pattern,
                           const SensorLevels& levels, std::uint32_t longestSide, unsigned threads) {
    const SensorFrame frame(develop, sensor);
    const auto width = static_cast<std::uint32_t>(develop.imageWidth());
    const auto height = static_cast<std::uint32_t>(develop.imageHeight());
    const bool monochrome = !frame.fourChannels && pattern.monochrome();
    const std::uint32_t block = blockSide(width, height, pattern, !frame.fourChannels && !monochrome, longestSide);
    // Rounding down leaves out the partial blocks at the right and bottom, so the loops below stay
    // inside the frame.
    LinearImage picture(width / block, height / block);
    if (picture.width == 0 || picture.height == 0) return LinearImage{};

    const simd_float3x3 matrix = develop.colorMatrix();
    forEachPiece(picture.height, threadsFor(threads), [&](std::size_t row, unsigned) {
        const auto top = static_cast<std::uint32_t>(row) * block;
        for (std::uint32_t column = 0; column < picture.width; ++column) {
            std::array<double, 3> sum{};
            std::array<std::uint32_t, 3> count{};
            const std::uint32_t left = column * block;
            for (std::uint32_t y = top; y < top + block; ++y) {
                const std::uint16_t* samples = frame.row(y);
                for (std::uint32_t x = left; x < left + block; ++x) {
                    if (frame.fourChannels) {
                        for (unsigned c = 0; c < 3; ++c) sum[c] += levels.value(samples[static_cast<std::size_t>(x) * 4 + c], c);
                        ++count[0], ++count[1], ++count[2];
                        continue;
                    }
                    const unsigned colour = pattern.colour(y, x);
                    // Colour 3 is pooled with colour 1, but its samples are still scaled under
                    // their own code.
                    const unsigned channel = monochrome ? 0 : (colour == 3 ? 1 : colour);
                    sum[channel] += levels.value(samples[x], colour);
                    ++count[channel];
                }
            }
            float* out = picture.pixel(column, static_cast<std::uint32_t>(row));
            if (monochrome) {
                out[0] = out[1] = out[2] = static_cast<float>(sum[0] / count[0]);
                continue;
            }
            std::array<float, 3> camera{};
            // A colour with no sample in the block gives 0 instead of a division by zero.
            for (unsigned c = 0; c < 3; ++c) camera[c] = count[c] ? static_cast<float>(sum[c] / count[c]) : 0.0f;
            for (unsigned c = 0; c < 3; ++c)
                out[c] = matrix[c][0] * camera[0] + matrix[c][1] * camera[1] + matrix[c][2] * camera[2];
        }
    });
    return picture;
}

LinearImage reducedPicture(const DVKRawDevelop& develop, const std::uint16_t* sensor, simd_float4 whiteBalance,
                           std::uint32_t longestSide, std::string& error) {
    if (sensor == nullptr) {
        error = "no sensor buffer given: unpack the develop object first";
        return LinearImage{};
    }
    // Assigning also clears any text left in `error` by an earlier call.
    if (error = layoutProblem(develop); !error.empty()) return LinearImage{};
    const CfaPattern pattern(develop);
    const bool monochrome = develop.rawDataType() != common::kFourChannelRawData && pattern.monochrome();
    const unsigned threads = threadsFor(0);
    const std::uint32_t white = pictureWhiteLevel(develop, sensor, pattern, threads);
    const auto levels = sensorLevels(develop, white, whiteBalance, monochrome, error);
    if (!levels) return LinearImage{};
    // A frame smaller than one block comes back empty from here without a message in `error`.
    return reducedPicture(develop, sensor, pattern, *levels, longestSide, threads);
}

}  // namespace render
