#pragma once
// Red or blue of every pixel by residual interpolation (Kiku, Monno, Tanaka
// and Okutomi, ICIP 2013): a guided filter fits the colour's samples as a
// local linear function of the full green plane, and what the fit misses at
// the samples (the residual, smoother than the colour difference) is
// interpolated bilinearly and added back.

#include "DemosaicPlane.h"

#include <array>
#include <cstdint>
#include <vector>

namespace render {

// The fit's window is (2 kResidualWindowRadius + 1)^2 pixels.
inline constexpr std::uint32_t kResidualWindowRadius = 5;
// How far a pixel's result reads the guide and the samples: the fits of the
// windows around it, each over its own window, then the residual's neighbours.
inline constexpr std::uint32_t kResidualReach = 2 * kResidualWindowRadius + 1;

// Memory reused from one call to the next.
struct ResidualScratch {
    // On the colour's own sub-grid (one pixel in each 2 x 2 cell): guide,
    // sample, guide^2 and guide * sample.
    std::array<DemosaicPlane, 4> atSamples;
    DemosaicPlane slope;
    DemosaicPlane offset;
    DemosaicPlane residual;
    std::vector<float> lines;
};

// Fills `result` with the colour sampled at rows of parity `rowParity` and
// columns of parity `columnParity` (one pixel in each 2 x 2 cell, as in a
// Bayer mosaic) at every pixel at least `inset` + kResidualReach from the
// plane's edges, where `guide` must be valid from `inset` on (and finite
// everywhere); nearer the edges `result` holds no meaningful values.
void residualInterpolation(const DemosaicPlane& samples, unsigned rowParity, unsigned columnParity,
                           const DemosaicPlane& guide, std::uint32_t inset, DemosaicPlane& result,
                           ResidualScratch& scratch);

}  // namespace render
