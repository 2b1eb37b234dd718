#include <Render/LensCorrection.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace render {
namespace {

// Border pixels of the corrected picture checked: every corner, and points
// close enough along each edge that a bulge of the lens map between two of
// them moves a source by far less than a pixel.
std::vector<std::pair<std::uint32_t, std::uint32_t>> borderPoints(std::uint32_t width, std::uint32_t height) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> points;
    constexpr std::uint32_t kSteps = 256;
    for (std::uint32_t i = 0; i <= kSteps; ++i) {
        const auto x = static_cast<std::uint32_t>(static_cast<std::uint64_t>(width - 1) * i / kSteps);
        const auto y = static_cast<std::uint32_t>(static_cast<std::uint64_t>(height - 1) * i / kSteps);
        points.emplace_back(x, 0);
        points.emplace_back(x, height - 1);
        points.emplace_back(0, y);
        points.emplace_back(width - 1, y);
    }
    return points;
}

bool drawnFromInside(LensGeometry geometry, double zoom, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& points,
                     std::uint32_t width, std::uint32_t height) {
    geometry.zoom(zoom);
    const double maxX = width - 1.0, maxY = height - 1.0;
    for (const auto& [x, y] : points) {
        const LensGeometry::Sources sources = geometry.sourcesOf(x, y);
        for (int c = 0; c < 3; ++c)
            if (!(sources.x[c] >= 0 && sources.x[c] <= maxX && sources.y[c] >= 0 && sources.y[c] <= maxY)) return false;
    }
    return true;
}

}  // namespace

double autoscaleZoom(const LensGeometry& geometry, std::uint32_t width, std::uint32_t height) {
    if (width < 2 || height < 2) return 1;
    const auto points = borderPoints(width, height);
    constexpr double kSmallest = 0.25, kLargest = 4;
    if (!drawnFromInside(geometry, kLargest, points, width, height)) return 1;
    if (drawnFromInside(geometry, kSmallest, points, width, height)) return 1;
    // Sources move outward as the zoom falls: the smallest zoom that keeps
    // them all inside, to a hundred-thousandth (a tenth of a pixel at 10 000
    // pixels a side).
    double inside = kLargest, outside = kSmallest;
    while (inside - outside > 1e-5) {
        const double middle = (inside + outside) / 2;
        (drawnFromInside(geometry, middle, points, width, height) ? inside : outside) = middle;
    }
    // A geometry that keeps the border where it was needs no other scale.
    return std::abs(inside - 1) < 1e-4 ? 1 : inside;
}

}  // namespace render
