// The genuine Canon EOS 30D raw: the rendering is whole and neutral where the
// scene is.
#include "PngPicture.h"

#include <CameraFiles.h>

#include <Common/ScratchDirectory.h>
#include <Render/Render.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace render;
using namespace tests::render;

TEST(RealFile, Canon30dRendersWithNeutralClouds) {
    if (!std::filesystem::exists(tests::helpers::kCanonEos30dRaw))
        GTEST_SKIP() << tests::helpers::kCanonEos30dRaw << " is not installed";
    DVKRawDevelop develop;
    ASSERT_TRUE(develop.setupWithRawFile(tests::helpers::kCanonEos30dRaw.string()));
    RenderRequest request;
    request.develop = &develop;
    request.sensor = develop.unpack();
    request.whiteBalance = develop.whiteBalance();
    request.look = Look::plain;
    common::ScratchDirectory directory;
    const auto path = directory.path() / "developed.png";
    const RenderOutcome outcome = renderToPng(request, path.string());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.summary.demosaic, "gbtf-ri");

    const auto picture = readPng(path);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, 3504u);
    ASSERT_EQ(picture->height, 2335u);
    // A patch of cloud in the upper middle of the frame: light and without a cast.
    double sums[3] = {0, 0, 0};
    double count = 0;
    for (std::uint32_t y = 150; y < 250; ++y)
        for (std::uint32_t x = 2000; x < 2200; ++x, count += 1)
            for (int c = 0; c < 3; ++c) sums[c] += picture->pixel(x, y)[c];
    const double r = sums[0] / count, g = sums[1] / count, b = sums[2] / count;
    EXPECT_GT(g, 90);
    EXPECT_LT(std::max({r, g, b}) - std::min({r, g, b}), 8) << r << ", " << g << ", " << b;
}

} // namespace
