// The highlight reconstruction on the levelled mosaic, before any demosaic:
// blown lights of three colours on Bayer and X-Trans patterns, checked against
// the light that was there.
#include "HighlightScene.h"

#include "HighlightMethods.h"

#include <DngFixtures.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace render;
using namespace tests::render;

struct PatternCase {
    const char* name;
    std::uint32_t rows, columns;
    std::vector<std::uint8_t> colours;
    // Where the sensor saturates, as a share of the saturation the levels
    // name: 1, or a little below with noise, as real sensors do.
    bool saturatesBelowWhite = false;
};

// The scene as the levels hand it over: each sample the light of its colour,
// clipped where the sensor saturated.
struct SceneMosaic {
    std::uint32_t width = kSceneWidth, height = kSceneHeight;
    std::vector<float> recorded;
    std::vector<float> truth;
    std::vector<std::uint8_t> colours;
    std::vector<std::uint8_t> saturated;

    std::size_t index(std::uint32_t x, std::uint32_t y) const { return static_cast<std::size_t>(y) * width + x; }
    bool clipped(std::uint32_t x, std::uint32_t y) const { return saturated[index(x, y)] != 0; }
    MosaicArea whole(const float* values) const { return {{0, 0, width, height}, values, colours.data(), width, height}; }
};

// 1.6 % below the named saturation, give or take 0.3 %, as a Canon EOS D30
// saturates below the white level its files name.
float saturationShare(const PatternCase& pattern, std::uint32_t x, std::uint32_t y) {
    if (!pattern.saturatesBelowWhite) return 1;
    const std::uint32_t hash = (x * 73856093u) ^ (y * 19349663u);
    return 0.984f + 0.003f * (static_cast<float>(hash % 2001) / 1000 - 1);
}

SceneMosaic sceneMosaic(const PatternCase& pattern) {
    SceneMosaic scene;
    for (std::uint32_t y = 0; y < scene.height; ++y)
        for (std::uint32_t x = 0; x < scene.width; ++x) {
            const unsigned colour = pattern.colours[(y % pattern.rows) * pattern.columns + x % pattern.columns];
            const auto light = static_cast<float>(sceneLight(x, y)[colour]);
            const float saturation = saturationShare(pattern, x, y) * kSceneMultipliers[colour];
            scene.colours.push_back(static_cast<std::uint8_t>(colour));
            scene.truth.push_back(light);
            scene.recorded.push_back(std::min(light, saturation));
            scene.saturated.push_back(light >= saturation ? 1 : 0);
        }
    return scene;
}

std::vector<float> reconstructed(const SceneMosaic& scene, const Area& area) {
    const auto method = makeHighlightMethod(Highlights::reconstruct);
    std::vector<float> values = scene.recorded;
    method->reconstruct(values.data(), scene.whole(values.data()), area, kSceneMultipliers);
    return values;
}

std::vector<float> reconstructed(const SceneMosaic& scene) {
    return reconstructed(scene, Area{0, 0, scene.width, scene.height});
}

// The area reconstructed from only the samples a band of the rendering would
// hold: the area grown by the method's margin, cut to the picture.
std::vector<float> reconstructedAlone(const SceneMosaic& scene, const Area& area) {
    const auto method = makeHighlightMethod(Highlights::reconstruct);
    const Area held = grownArea(area, method->margin(), scene.width, scene.height);
    std::vector<float> values;
    std::vector<std::uint8_t> colours;
    for (std::uint32_t y = held.top; y < held.top + held.height; ++y)
        for (std::uint32_t x = held.left; x < held.left + held.width; ++x) {
            values.push_back(scene.recorded[scene.index(x, y)]);
            colours.push_back(scene.colours[scene.index(x, y)]);
        }
    const MosaicArea mosaic{held, values.data(), colours.data(), scene.width, scene.height};
    method->reconstruct(values.data(), mosaic, area, kSceneMultipliers);
    std::vector<float> result;
    for (std::uint32_t y = area.top; y < area.top + area.height; ++y)
        for (std::uint32_t x = area.left; x < area.left + area.width; ++x) result.push_back(values[mosaic.index(x, y)]);
    return result;
}

// Each colour around (x, y) after reconstruction: the sample's own, and the
// average of each other colour's samples in the 3 x 3 neighbourhood.
std::array<float, 3> localColour(const SceneMosaic& scene, const std::vector<float>& values, std::uint32_t x,
                                 std::uint32_t y) {
    std::array<float, 3> sums{}, counts{};
    for (std::uint32_t ny = y - 1; ny <= y + 1; ++ny)
        for (std::uint32_t nx = x - 1; nx <= x + 1; ++nx) {
            sums[scene.colours[scene.index(nx, ny)]] += values[scene.index(nx, ny)];
            ++counts[scene.colours[scene.index(nx, ny)]];
        }
    std::array<float, 3> colour{};
    for (unsigned c = 0; c < 3; ++c) colour[c] = sums[c] / counts[c];
    colour[scene.colours[scene.index(x, y)]] = values[scene.index(x, y)];
    return colour;
}

bool everyNeighbourClipped(const SceneMosaic& scene, std::uint32_t x, std::uint32_t y, std::uint32_t radius) {
    for (std::uint32_t ny = y - radius; ny <= y + radius; ++ny)
        for (std::uint32_t nx = x - radius; nx <= x + radius; ++nx)
            if (!scene.clipped(nx, ny)) return false;
    return true;
}

class HighlightReconstruction : public ::testing::TestWithParam<PatternCase> {
protected:
    SceneMosaic scene_ = sceneMosaic(GetParam());
    std::vector<float> result_ = reconstructed(scene_);
};

// Samples clearly below saturation stay as recorded; none is lowered, and a
// saturated one comes out at least at its colour's saturation.
TEST_P(HighlightReconstruction, KeepsUnclippedSamplesAndNeverLowersAClippedOne) {
    std::size_t clipped = 0;
    for (std::uint32_t y = 0; y < scene_.height; ++y)
        for (std::uint32_t x = 0; x < scene_.width; ++x) {
            const std::size_t i = scene_.index(x, y);
            const float saturation = kSceneMultipliers[scene_.colours[i]];
            ASSERT_TRUE(std::isfinite(result_[i])) << x << ", " << y;
            ASSERT_GE(result_[i], scene_.recorded[i]) << x << ", " << y;
            if (scene_.recorded[i] < 0.95f * saturation) {
                ASSERT_EQ(result_[i], scene_.recorded[i]) << x << ", " << y;
            }
            if (!scene_.clipped(x, y)) continue;
            ++clipped;
            ASSERT_GE(result_[i], saturation) << x << ", " << y;
        }
    EXPECT_GT(clipped, 1000u);
}

// Where every colour clipped nothing tells the light's colour: it is white, as
// bright as the brightest saturation, whatever the multipliers.
TEST_P(HighlightReconstruction, TurnsLightWhereEveryColourClippedNeutral) {
    const float brightest = *std::max_element(kSceneMultipliers.begin(), kSceneMultipliers.end());
    std::size_t checked = 0;
    for (std::uint32_t y = 2; y + 2 < scene_.height; ++y)
        for (std::uint32_t x = 2; x + 2 < scene_.width; ++x) {
            if (!everyNeighbourClipped(scene_, x, y, 2)) continue;
            ++checked;
            ASSERT_EQ(result_[scene_.index(x, y)], brightest) << x << ", " << y;
        }
    EXPECT_GT(checked, 50u);
}

// Where some colour is left, the clipped ones take the light's colour from
// the unclipped samples around the blown area, or go towards neutral; never
// towards the complement of what clipped (magenta where green clipped, say):
// no two colours that differ by a visible share in the light (15 %) come out
// in the opposite order, and a light near grey stays near grey.
TEST_P(HighlightReconstruction, ClippedColoursFollowTheLightOrTurnNeutral) {
    std::size_t checked = 0;
    for (std::uint32_t y = 1; y + 1 < scene_.height; ++y)
        for (std::uint32_t x = 1; x + 1 < scene_.width; ++x) {
            if (!scene_.clipped(x, y)) continue;
            const auto light = localColour(scene_, scene_.truth, x, y);
            const auto rebuilt = localColour(scene_, result_, x, y);
            for (unsigned i = 0; i < 3; ++i)
                for (unsigned j = 0; j < 3; ++j)
                    if (light[i] > 1.15f * light[j]) {
                        ASSERT_GE(rebuilt[i], 0.97f * rebuilt[j])
                            << "at " << x << ", " << y << ": light " << light[0] << " " << light[1] << " " << light[2]
                            << ", rebuilt " << rebuilt[0] << " " << rebuilt[1] << " " << rebuilt[2];
                    }
            const auto spread = [](const std::array<float, 3>& c) { return std::max({c[0], c[1], c[2]}) / std::min({c[0], c[1], c[2]}); };
            if (spread(light) < 1.1f) {
                ASSERT_LT(spread(rebuilt), 1.2f) << "at " << x << ", " << y << ": light " << light[0] << " " << light[1]
                                                 << " " << light[2] << ", rebuilt " << rebuilt[0] << " " << rebuilt[1]
                                                 << " " << rebuilt[2];
            }
            ++checked;
        }
    EXPECT_GT(checked, 1000u);
}

// A light crossing saturation stays a smooth ramp along the rows through each
// light. Where a colour clips, its first clipped sample steps from the last
// unclipped one by little more than the ramp's own largest step (a quarter
// more, for the estimate's error of a few percent); further in, as the
// estimate turns to neutral within the method's reach, by no more than twice
// that step.
TEST_P(HighlightReconstruction, RampsThroughTheClipEdgeWithoutSteps) {
    for (const BlownLight& light : kBlownLights) {
        for (const int offset : {-7, -2, 0, 3, 10}) {
            const auto y = static_cast<std::uint32_t>(light.centreY + offset);
            for (unsigned colour = 0; colour < 3; ++colour) {
                std::vector<std::uint32_t> columns;
                for (std::uint32_t x = 0; x < scene_.width; ++x)
                    if (scene_.colours[scene_.index(x, y)] == colour) columns.push_back(x);
                float rampStep = 0;
                for (std::size_t i = 1; i < columns.size(); ++i)
                    rampStep = std::max(rampStep, std::abs(scene_.truth[scene_.index(columns[i], y)] -
                                                           scene_.truth[scene_.index(columns[i - 1], y)]));
                for (std::size_t i = 1; i < columns.size(); ++i) {
                    const std::uint32_t before = columns[i - 1], after = columns[i];
                    const float step = std::abs(result_[scene_.index(after, y)] - result_[scene_.index(before, y)]);
                    const bool clipEdge = scene_.clipped(before, y) != scene_.clipped(after, y);
                    ASSERT_LE(step, (clipEdge ? 1.25f : 2.0f) * rampStep)
                        << light.name << ", row " << y << ", colour " << colour << ", between columns " << before
                        << " and " << after << (clipEdge ? ", the clip edge" : "");
                }
            }
        }
    }
}

// Rendered band by band, each band seeing only its own samples and the
// method's margin, the picture is the one of a single area, to the bit.
TEST_P(HighlightReconstruction, SameWhereverTheAreaIsCut) {
    const std::vector<Area> pieces{{0, 0, kSceneWidth, 17},  {0, 17, kSceneWidth, 79}, {0, 96, kSceneWidth, 96},
                                   {0, 192, kSceneWidth, 8}, {37, 60, 101, 64},        {149, 83, 51, 30}};
    for (const Area& piece : pieces) {
        const std::vector<float> alone = reconstructedAlone(scene_, piece);
        std::size_t i = 0;
        for (std::uint32_t y = piece.top; y < piece.top + piece.height; ++y)
            for (std::uint32_t x = piece.left; x < piece.left + piece.width; ++x, ++i)
                ASSERT_EQ(alone[i], result_[scene_.index(x, y)])
                    << "piece at " << piece.left << ", " << piece.top << ", sample " << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, HighlightReconstruction,
                         ::testing::Values(PatternCase{"bayer", 2, 2, {0, 1, 1, 2}},
                                           PatternCase{"xtrans", 6, 6, tests::helpers::kXTransColours},
                                           PatternCase{"bayerSaturatingBelowWhite", 2, 2, {0, 1, 1, 2}, true},
                                           PatternCase{"xtransSaturatingBelowWhite", 6, 6,
                                                       tests::helpers::kXTransColours, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// A light of one colour only, its others black: nothing to take a ratio from,
// and nothing that may turn into a division by zero.
TEST(HighlightReconstructionLimits, LightOfOneColourStaysFinite) {
    SceneMosaic scene;
    for (std::uint32_t y = 0; y < scene.height; ++y)
        for (std::uint32_t x = 0; x < scene.width; ++x) {
            const unsigned colour = (y % 2) + (x % 2);
            const bool lit = std::hypot(x - 100.0, y - 100.0) < 40;
            scene.colours.push_back(static_cast<std::uint8_t>(colour));
            scene.recorded.push_back(lit && colour == 0 ? kSceneMultipliers[0] : 0.0f);
        }
    const std::vector<float> result = reconstructed(scene);
    for (std::size_t i = 0; i < result.size(); ++i) {
        ASSERT_TRUE(std::isfinite(result[i])) << i;
        ASSERT_GE(result[i], scene.recorded[i]) << i;
        if (scene.colours[i] != 0) {
            ASSERT_EQ(result[i], 0.0f) << i;
        }
    }
}

}  // namespace
