#pragma once
// A scene with blown lights of three colours, each fading into its
// surroundings, for the highlight reconstruction tests. Values are linear and
// white-balanced: 1 is where green saturates, red and blue saturate at their
// multipliers, as on a real camera.

#include <array>
#include <cstdint>
#include <vector>

namespace tests::render {

constexpr std::uint32_t kSceneWidth = 200, kSceneHeight = 200;
// The camera's white-balance multipliers, and so each colour's saturation.
constexpr std::array<float, 3> kSceneMultipliers{2.0f, 1.0f, 1.5f};

struct BlownLight {
    const char* name;
    double centreX, centreY;
    std::array<double, 3> colour;  // at full strength, in the core
};

// Full strength within 6 pixels of the centre, falling linearly to nothing 36
// pixels out, over a background of its own colour.
constexpr double kCoreRadius = 6, kLightRadius = 36;
constexpr std::array<double, 3> kSceneBackground{0.2, 0.25, 0.15};

// A neutral lamp brighter than every saturation; a warm light where red and
// green clip but blue does not; a sky where only blue clips. The lamp and the
// warm light straddle row 96, the sky row 192, where the rendering cuts its
// bands.
inline const std::array<BlownLight, 3> kBlownLights{{
    {"neutralLamp", 48, 92, {3.0, 3.0, 3.0}},
    {"warmLight", 150, 92, {3.2, 2.0, 1.0}},
    {"blueSky", 98, 168, {0.3, 0.6, 2.0}},
}};

// The light at (x, y), red, green and blue.
std::array<double, 3> sceneLight(double x, double y);

// The distance from (x, y) to a light's centre.
double distanceTo(const BlownLight& light, double x, double y);

} // namespace tests::render
