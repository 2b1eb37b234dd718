// Blown lights of three colours through the whole rendering, their highlights
// reconstructed or clipped: no magenta or cyan where they blew, smooth where
// they cross saturation, and the clipped rendering wherever nothing clipped.
#include "HighlightScene.h"
#include "PngPicture.h"

#include <DngFixtures.h>

#include <Common/ScratchDirectory.h>
#include <Render/Render.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace render;
using namespace tests::render;

using tests::helpers::BlackLevel;
using tests::helpers::DngDescription;
using tests::helpers::Rational;
using tests::helpers::SignedRational;

constexpr std::uint16_t kBlack = 256, kWhite = 16383;

// XYZ to camera of a camera whose channels mix, so that how bright a clipped
// channel is made shows in the other channels of the picture.
std::vector<SignedRational> mixingCameraMatrix() {
    const int m[9] = {7034, -804, -1014, -4420, 12564, 2058, -851, 1994, 5758};
    std::vector<SignedRational> matrix;
    for (int v : m) matrix.push_back({v, 10000});
    return matrix;
}

// The scene through a camera with the scene's multipliers: each sample the
// light over its multiplier, times `exposure`, saturating at the white level.
DngDescription sceneDng(double exposure = 1) {
    DngDescription d = tests::helpers::bayerDng();
    d.width = kSceneWidth;
    d.height = kSceneHeight;
    d.blackLevel = BlackLevel{{}, {kBlack}};
    d.whiteLevel = kWhite;
    d.asShotNeutral = std::vector<Rational>{{1, 2}, {1, 1}, {2, 3}};
    d.colorMatrix1 = mixingCameraMatrix();
    d.calibrationIlluminant1 = 21;  // D65
    const auto& cfa = *d.cfa;
    for (std::uint32_t y = 0; y < d.height; ++y)
        for (std::uint32_t x = 0; x < d.width; ++x) {
            const unsigned colour = cfa.colours[(y % cfa.rows) * cfa.columns + x % cfa.columns];
            const double level = std::min(1.0, exposure * sceneLight(x, y)[colour] / kSceneMultipliers[colour]);
            d.samples.push_back(static_cast<std::uint16_t>(std::lround(kBlack + level * (kWhite - kBlack))));
        }
    return d;
}

class RenderHighlights : public ::testing::Test {
protected:
    PngPicture render(Highlights highlights, unsigned threads = 0) { return render(dng_, highlights, threads); }

    PngPicture render(const DngDescription& dng, Highlights highlights, unsigned threads = 0) {
        DVKRawDevelop develop;
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(tests::helpers::writeDng(dng));
        EXPECT_TRUE(develop.setupWithRawData(bytes));
        RenderRequest request;
        request.develop = &develop;
        request.sensor = develop.unpack();
        request.whiteBalance = simd_float4{{kSceneMultipliers[0], kSceneMultipliers[1], kSceneMultipliers[2], 1}};
        request.demosaic = "bilinear";
        request.highlights = highlights;
        request.threads = threads;
        request.look = Look::plain;
        const auto path = directory_.path() / "highlights.png";
        const RenderOutcome outcome = renderToPng(request, path.string());
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.summary.highlights, highlights == Highlights::reconstruct ? "reconstructed" : "clipped");
        auto picture = readPng(path);
        EXPECT_TRUE(picture.has_value());
        return picture.value_or(PngPicture{});
    }

    // Whether a sample within `radius` pixels of (x, y) reached the level
    // where clipping stops every channel: green's saturation, 1 after white
    // balance.
    bool nearClipping(std::uint32_t x, std::uint32_t y, std::uint32_t radius) const {
        const auto& cfa = *dng_.cfa;
        for (std::uint32_t ny = y >= radius ? y - radius : 0; ny <= std::min(kSceneHeight - 1, y + radius); ++ny)
            for (std::uint32_t nx = x >= radius ? x - radius : 0; nx <= std::min(kSceneWidth - 1, x + radius); ++nx) {
                const unsigned colour = cfa.colours[(ny % cfa.rows) * cfa.columns + nx % cfa.columns];
                const double level = (dng_.samples[static_cast<std::size_t>(ny) * kSceneWidth + nx] - kBlack) /
                                     double(kWhite - kBlack) * kSceneMultipliers[colour];
                if (level >= 1) return true;
            }
        return false;
    }

    bool everySampleSaturated(std::uint32_t x, std::uint32_t y, std::uint32_t radius) const {
        for (std::uint32_t ny = y >= radius ? y - radius : 0; ny <= std::min(kSceneHeight - 1, y + radius); ++ny)
            for (std::uint32_t nx = x >= radius ? x - radius : 0; nx <= std::min(kSceneWidth - 1, x + radius); ++nx)
                if (dng_.samples[static_cast<std::size_t>(ny) * kSceneWidth + nx] < kWhite) return false;
        return true;
    }

    DngDescription dng_ = sceneDng();
    common::ScratchDirectory directory_;
};

std::string describe(const PngPicture& picture, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = picture.pixel(x, y);
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(p[0]) + " " +
           std::to_string(p[1]) + " " + std::to_string(p[2]);
}

// Each light keeps its hue or turns white: no two channels come out in the
// order opposite to the light's (as seen at an eighth of the exposure, where
// nothing clips), the lamp stays grey to white, and where every sample around
// a pixel saturated it is white.
TEST_F(RenderHighlights, BlownLightsKeepTheirHuesOrTurnWhite) {
    const PngPicture picture = render(Highlights::reconstruct);
    const PngPicture light = render(sceneDng(1.0 / 8), Highlights::clip);
    ASSERT_EQ(picture.width, kSceneWidth);
    ASSERT_EQ(light.width, kSceneWidth);
    for (const BlownLight& blown : kBlownLights) {
        for (std::uint32_t y = 0; y < kSceneHeight; ++y)
            for (std::uint32_t x = 0; x < kSceneWidth; ++x) {
                const double distance = distanceTo(blown, x, y);
                if (distance > kLightRadius) continue;
                const std::uint8_t* out = picture.pixel(x, y);
                const std::uint8_t* seen = light.pixel(x, y);
                const std::string at = std::string(blown.name) + " " + describe(picture, x, y) + ", its light " +
                                       describe(light, x, y);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        if (seen[i] >= seen[j] + 4) {
                            ASSERT_GE(out[i] + 1, out[j]) << at;
                        }
                const auto spread = [](const std::uint8_t* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}); };
                // Where the lamp outshines the background by four times and more.
                if (blown.colour[0] == blown.colour[2] && distance < 24) {
                    ASSERT_LE(spread(out), spread(seen) + 2) << at;
                }
                if (everySampleSaturated(x, y, 2)) {
                    ASSERT_LE(spread(out), 1) << at;
                }
            }
    }
}

// Along rows through each light, no step between neighbouring pixels is
// larger than the largest the light's ramp makes where nothing clipped.
TEST_F(RenderHighlights, RampsThroughSaturationWithoutSteps) {
    const PngPicture picture = render(Highlights::reconstruct);
    ASSERT_EQ(picture.width, kSceneWidth);
    for (const BlownLight& light : kBlownLights) {
        for (const int offset : {-5, 0, 4}) {
            const auto y = static_cast<std::uint32_t>(light.centreY + offset);
            int unclippedStep = 0, step = 0;
            std::uint32_t at = 0;
            for (std::uint32_t x = 1; x < kSceneWidth; ++x) {
                if (distanceTo(light, x, y) > kLightRadius) continue;
                for (int c = 0; c < 3; ++c) {
                    const int difference = std::abs(picture.pixel(x, y)[c] - picture.pixel(x - 1, y)[c]);
                    if (!nearClipping(x, y, 3)) unclippedStep = std::max(unclippedStep, difference);
                    if (difference > step) {
                        step = difference;
                        at = x;
                    }
                }
            }
            EXPECT_LE(step, unclippedStep) << light.name << ", row " << y << ", at column " << at;
        }
    }
}

// The reconstruction changes only what clipping changes: where no sample
// within the demosaic's reach came to green's saturation, the picture is the
// clipped one to the byte; where the coloured lights did, their brighter
// channels show.
TEST_F(RenderHighlights, DiffersFromClippingOnlyWhereSamplesClipped) {
    const PngPicture reconstructed = render(Highlights::reconstruct);
    const PngPicture clipped = render(Highlights::clip);
    ASSERT_EQ(reconstructed.samples.size(), clipped.samples.size());
    std::size_t blown = 0, differing = 0;
    for (std::uint32_t y = 0; y < kSceneHeight; ++y)
        for (std::uint32_t x = 0; x < kSceneWidth; ++x) {
            const bool same = std::equal(reconstructed.pixel(x, y), reconstructed.pixel(x, y) + 3, clipped.pixel(x, y));
            if (!nearClipping(x, y, 2)) {
                ASSERT_TRUE(same) << describe(reconstructed, x, y) << ", clipped " << describe(clipped, x, y);
                continue;
            }
            if (distanceTo(kBlownLights[0], x, y) < kLightRadius) continue;  // white either way
            ++blown;
            differing += same ? 0 : 1;
        }
    EXPECT_GT(differing, blown * 3 / 4) << differing << " of " << blown;
}

TEST_F(RenderHighlights, SameOnOneThreadAndOnSeveral) {
    const PngPicture one = render(Highlights::reconstruct, 1);
    const PngPicture several = render(Highlights::reconstruct, 3);
    EXPECT_EQ(one.samples, several.samples);
}

}  // namespace
