#pragma once
// Red or blue of every pixel by residual interpolation (Kiku, Monno, Tanaka
// and Okutomi, ICIP 2013): a guided filter fits the colour's samples as a
// local linear function of the full green plane, and what the fit misses at
// the samples (the residual, smoother than the colour difference) is
// interpolated bilinearly and added back.

#include "DemosaicPlane.h"

#include <array>
#include <cstdint>

namespace render {

// The fit's window is (2 kResidualWindowRadius + 1)^2 pixels.
inline constexpr std::uint32_t kResidualWindowRadius = 5;
// How far a pixel's result reads the guide and the samples: the fits of the
// windows around it, each over its own window, then the residual's neighbours.
inline constexpr std::uint32_t kResidualReach = 2 * kResidualWindowRadius + 1;

// Memory reused from one colour to the next.
struct ResidualScratch {
    std::array<DemosaicPlane, 4> atSamples;  // guide, sample, guide^2, guide * sample where sampled
    std::array<DemosaicPlane, 4> sums;
    DemosaicPlane columns;
    DemosaicPlane slope;
    DemosaicPlane offset;
};

// Fills `result` with colour `colour` (0 or 2) at every pixel at least
// `inset` + kResidualReach from the plane's edges, where `guide` must be
// valid from `inset` on; the rest is left 0. The colour's samples lie on one
// pixel in each 2 x 2 cell, as in a Bayer mosaic.
void residualInterpolation(const DemosaicPlane& samples, const std::uint8_t* colours, unsigned colour,
                           const DemosaicPlane& guide, std::uint32_t inset, DemosaicPlane& result,
                           ResidualScratch& scratch);

}  // namespace render
