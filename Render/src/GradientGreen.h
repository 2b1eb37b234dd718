#pragma once
// The green plane of a Bayer mosaic by gradient-based threshold-free
// colour-difference interpolation (Pekkucuksen and Altunbasak, ICIP 2010):
// at each red or blue sample, green minus that colour is estimated along
// the four directions from Hamilton-Adams directional estimates and the
// four are blended, each weighted by how little the colour difference varies
// on its side, so that no threshold chooses a direction.

#include "DemosaicPlane.h"

#include <cstdint>

namespace render {

// How far the green of a pixel reads samples.
inline constexpr std::uint32_t kGradientGreenReach = 7;

// `samples`: the mosaic (padded so that the pattern continues past the
// picture), `colours`: 0, 1 or 2 for each. Fills `green` at every pixel at
// least kGradientGreenReach from the plane's edges (the rest is left 0).
void gradientGreen(const DemosaicPlane& samples, const std::uint8_t* colours, DemosaicPlane& green);

}  // namespace render
