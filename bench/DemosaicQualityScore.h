#pragma once
// How close a demosaiced picture comes to the ground truth: CPSNR, the PSNR
// (peak 1) of the mean squared error over all three channels of the
// sRGB-curve-encoded values, with a border left out where every method has to
// guess; and the mean level of each channel against the truth's, which must be
// about 1 for the comparison to mean anything.

#include "DemosaicGroundTruth.h"

#include <array>

namespace bench {

inline constexpr std::uint32_t kScoreBorder = 10;

// `rgb` holds truth.width x truth.height pixels of three linear floats.
double cpsnr(const TruthPicture& truth, const float* rgb);

// Per channel: the picture's mean over the truth's, linear, inside the border.
std::array<double, 3> meanLevelRatio(const TruthPicture& truth, const float* rgb);

}  // namespace bench
