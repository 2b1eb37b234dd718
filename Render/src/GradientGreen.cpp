#include "GradientGreen.h"

#include <array>
#include <cmath>

namespace render {
namespace {

// Weights of the colour differences along a direction, from the pixel
// outward: near ones count most.
constexpr std::array<float, 5> kAlong{0.56f, 0.35f, 0.08f, 0.01f, 0.0f};
// Keeps a weight finite where a side is perfectly flat.
constexpr float kFlat = 1e-10f;

}  // namespace

void gradientGreen(const DemosaicPlane& samples, const std::uint8_t* colours, DemosaicPlane& green) {
    const std::uint32_t w = samples.width, h = samples.height;
    green = DemosaicPlane(w, h);
    if (w <= 2 * kGradientGreenReach || h <= 2 * kGradientGreenReach) return;
    const auto at = [w](std::uint32_t x, std::uint32_t y) { return static_cast<std::size_t>(y) * w + x; };
    const float* m = samples.values.data();

    // Green minus the other colour of each pixel's row (horizontal) and
    // column (vertical), the missing one of the two estimated from its
    // neighbours with the Laplacian correction of the present one.
    DemosaicPlane alongRow(w, h), alongColumn(w, h);
    for (std::uint32_t y = 2; y < h - 2; ++y)
        for (std::uint32_t x = 2; x < w - 2; ++x) {
            const std::size_t i = at(x, y);
            const float c = m[i];
            const float across = (m[i - 1] + m[i + 1]) * 0.5f + (2 * c - m[i - 2] - m[i + 2]) * 0.25f;
            const float down = (m[i - w] + m[i + w]) * 0.5f + (2 * c - m[i - 2 * w] - m[i + 2 * w]) * 0.25f;
            const bool isGreen = colours[i] == 1;
            alongRow.values[i] = isGreen ? c - across : across - c;
            alongColumn.values[i] = isGreen ? c - down : down - c;
        }

    // How much each difference changes across a pixel, summed over 5 pixels
    // across the direction (the 5 x 5 windows on each side then add 5 of these
    // along it).
    DemosaicPlane rowChange(w, h), columnChange(w, h);
    for (std::uint32_t y = 3; y < h - 3; ++y)
        for (std::uint32_t x = 3; x < w - 3; ++x) {
            float sumRow = 0, sumColumn = 0;
            for (int a = -2; a <= 2; ++a) {
                const std::size_t r = at(x, y) + static_cast<std::size_t>(static_cast<std::ptrdiff_t>(a) * w);
                const std::size_t c = at(x, y) + static_cast<std::size_t>(static_cast<std::ptrdiff_t>(a));
                sumRow += std::fabs(alongRow.values[r - 1] - alongRow.values[r + 1]);
                sumColumn += std::fabs(alongColumn.values[c - w] - alongColumn.values[c + w]);
            }
            rowChange.values[at(x, y)] = sumRow;
            columnChange.values[at(x, y)] = sumColumn;
        }

    const auto weight = [](float change) { return 1.0f / (change * change + kFlat); };
    for (std::uint32_t y = kGradientGreenReach; y < h - kGradientGreenReach; ++y)
        for (std::uint32_t x = kGradientGreenReach; x < w - kGradientGreenReach; ++x) {
            const std::size_t i = at(x, y);
            if (colours[i] == 1) {
                green.values[i] = m[i];
                continue;
            }
            float north = 0, south = 0, west = 0, east = 0;
            float toNorth = 0, toSouth = 0, toWest = 0, toEast = 0;
            for (std::uint32_t k = 0; k < 5; ++k) {
                const std::size_t vertical = static_cast<std::size_t>(k) * w;
                north += columnChange.values[i - vertical];
                south += columnChange.values[i + vertical];
                west += rowChange.values[i - k];
                east += rowChange.values[i + k];
                toNorth += kAlong[k] * alongColumn.values[i - vertical];
                toSouth += kAlong[k] * alongColumn.values[i + vertical];
                toWest += kAlong[k] * alongRow.values[i - k];
                toEast += kAlong[k] * alongRow.values[i + k];
            }
            const float wn = weight(north), ws = weight(south), ww = weight(west), we = weight(east);
            const float difference = (wn * toNorth + ws * toSouth + ww * toWest + we * toEast) / (wn + ws + ww + we);
            green.values[i] = m[i] + difference;
        }
}

}  // namespace render
