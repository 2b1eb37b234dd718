#pragma once
// The green plane of a Bayer mosaic by gradient-based threshold-free
// colour-difference interpolation (Pekkucuksen and Altunbasak, ICIP 2010):
// at each red or blue sample, green minus that colour is estimated along
// the four directions from Hamilton-Adams directional estimates and the
// four are blended, each weighted by how little the colour difference varies
// on its side, so that no threshold chooses a direction.

#include "DemosaicPlane.h"

#include <cstdint>
#include <vector>

namespace render {

// How far the green of a pixel reads samples.
inline constexpr std::uint32_t kGradientGreenReach = 7;

// Memory reused from one call to the next.
struct GradientGreenScratch {
    DemosaicPlane alongRow;      // green minus the other colour of the row
    DemosaicPlane alongColumn;   // and of the column
    DemosaicPlane rowChange;     // how much those change across a pixel, over 5 pixels
    DemosaicPlane columnChange;
    std::vector<float> line;
};

// `samples`: the mosaic (padded so that the pattern continues past the
// picture), green where (x + y) % 2 == `greenParity`. Fills `green` at every
// pixel at least kGradientGreenReach from the plane's edges, and 0 elsewhere.
void gradientGreen(const DemosaicPlane& samples, unsigned greenParity, DemosaicPlane& green,
                   GradientGreenScratch& scratch);

}  // namespace render
