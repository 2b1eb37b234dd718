/*
 * Computes the scene's light at any point: each lamp's colour, weighted by a linear falloff with
 * distance from its centre, is added to the background.
 */
#include "HighlightScene.h"

#include <algorithm>
#include <cmath>

namespace tests::render {

double distanceTo(const BlownLight& light, double x, double y) {
    return std::hypot(x - light.centreX, y - light.centreY);
}

std::array<double, 3> sceneLight(double x, double y) {
    std::array<double, 3> light = kSceneBackground;
    for (const BlownLight& blown : kBlownLights) {
        // At distance 21 the weight is (36 - 21) / (36 - 6) = 0.5.
        const double strength =
            std::clamp((kLightRadius - distanceTo(blown, x, y)) / (kLightRadius - kCoreRadius), 0.0, 1.0);
        for (int c = 0; c < 3; ++c) light[c] += strength * blown.colour[c];
    }
    return light;
}

} // namespace tests::render
