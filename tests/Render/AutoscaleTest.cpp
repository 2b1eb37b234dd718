// The magnification after distortion correction that leaves no corner empty.
#include <Render/LensCorrection.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace render;

constexpr std::uint32_t kWidth = 600, kHeight = 400;

// Where every channel of every border pixel is drawn from, at `zoom`: inside
// the picture as shot or not.
bool borderDrawnFromInside(LensGeometry geometry, double zoom) {
    geometry.zoom(zoom);
    const auto inside = [&](std::uint32_t x, std::uint32_t y) {
        const LensGeometry::Sources sources = geometry.sourcesOf(x, y);
        for (int c = 0; c < 3; ++c)
            if (!(sources.x[c] >= -0.5 && sources.x[c] <= kWidth - 0.5 && sources.y[c] >= -0.5 &&
                  sources.y[c] <= kHeight - 0.5))
                return false;
        return true;
    };
    for (std::uint32_t x = 0; x < kWidth; ++x)
        if (!inside(x, 0) || !inside(x, kHeight - 1)) return false;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        if (!inside(0, y) || !inside(kWidth - 1, y)) return false;
    return true;
}

struct AutoscaleCase {
    const char* name;
    DistortionTerms distortion;
    TcaTerms tca;
    double lowest, highest;  // where the zoom must lie
};

class Autoscale : public ::testing::TestWithParam<AutoscaleCase> {};

// The zoom found keeps the whole border inside (no pixel more than half a
// pixel out, which samples black), and is the smallest that does: a
// hundredth less leaves some border pixel drawn from outside.
TEST_P(Autoscale, IsTheSmallestZoomThatFillsTheCorners) {
    const AutoscaleCase& c = GetParam();
    const LensGeometry geometry(kWidth, kHeight, c.distortion, c.tca);
    const double zoom = autoscaleZoom(geometry, kWidth, kHeight);
    EXPECT_GE(zoom, c.lowest);
    EXPECT_LE(zoom, c.highest);
    EXPECT_TRUE(borderDrawnFromInside(geometry, zoom)) << zoom;
    if (zoom != 1) {
        EXPECT_FALSE(borderDrawnFromInside(geometry, zoom * 0.99)) << zoom;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lenses, Autoscale,
    ::testing::Values(
        // The corrected border drawn from beyond the frame: magnify.
        AutoscaleCase{"borderFromOutside", {DistortionModel::poly5, {0.05f, 0.01f}}, {}, 1.05, 1.3},
        AutoscaleCase{"ptlens", {DistortionModel::ptlens, {0.02f, -0.07f, 0.03f}}, {}, 1.0, 1.2},
        // poly3 leaves the radius of the frame's unit (the middle of the shorter
        // sides) where it was and draws the rest of the border from inside: 1.
        AutoscaleCase{"borderFromInside", {DistortionModel::poly3, {-0.08f}}, {}, 1, 1},
        // Red drawn from 2 % further out than green needs the frame 2 % larger.
        AutoscaleCase{"tcaAlone", {}, {TcaModel::linear, {1.02f, 0.98f}}, 1.015, 1.025},
        AutoscaleCase{"nothingMoved", {}, {}, 1, 1}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
