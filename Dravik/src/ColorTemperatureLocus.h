#pragma once

// The Planckian locus of the display white-balance model in CIE 1960 (u, v),
// internal to the library.
namespace dravik::detail {

// Stand-in (u, v) wherever a denominator is degenerate (below this length).
inline constexpr double kFallbackU = 0.19783;
inline constexpr double kFallbackV = 0.46833;
inline constexpr double kDegenerateLength = 1e-5;

// Locus point of a temperature, from cubic approximations of its chromaticity
// valid at any temperature; a degenerate denominator gives (0.19783, 0.46833).
void planckian_locus_uv(double temperature, double* u, double* v);

// Unit normal of the locus at a temperature, from the chord between 50 K below
// and 50 K above; (0, 1) when the chord is shorter than 1e-5.
void isothermal_slope(double temperature, double* n_u, double* n_v);

} // namespace dravik::detail
