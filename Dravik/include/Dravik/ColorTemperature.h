#pragma once

#include <Dravik/Export.h>

// White-balance models: correlated colour temperature (kelvin) and tint to and
// from white-balance multipliers and colours. Every function is re-entrant,
// keeps no state and reports nothing: degenerate input gives IEEE infinities or
// NaN unless a comment below names a floor or a fallback.

// CIE chromaticity x, y and luminance Y.
struct CIExyY {
    double x;
    double y;
    double Y;
};

// CIE 1931 tristimulus values.
struct CIEXYZ {
    double X;
    double Y;
    double Z;
};

// ---------------------------------------------------------------------------
// Spectral model, for camera raw data. The reference white of a temperature is
// a blackbody below 4000 K and CIE daylight from 4000 K, integrated over the
// CIE 1931 2-degree observer from 380 nm to 780 nm. Tint is the colour's Y/X
// over the reference white's Y/X: 1 on the reference, above 1 greener. Camera
// matrices are row-major single precision: camera-from-XYZ has 4 rows of 3,
// XYZ-from-camera 3 rows of 4. Multipliers hold four channels in the
// matrices' channel order.
// ---------------------------------------------------------------------------

// CIE daylight chromaticity of a temperature, with Y = 1. False, leaving `white`
// untouched, outside 4000 K to 25000 K (and for NaN).
DRAVIK_EXPORT bool whitePointFromTemp(CIExyY* white, double temperature);

// Blackbody spectral exitance at `wavelength` nanometres (W per m^2 per m).
DRAVIK_EXPORT double spd_blackbody(unsigned long wavelength, double temperature);

// Relative spectral power of CIE daylight, from the 5 nm basis table; a
// wavelength between rows uses the row at or below it. Outside 4000 K to
// 25000 K the chromaticity (0.3127, 0.329) is used. Outside the table, 300 nm
// to 830 nm, the power is 0.
DRAVIK_EXPORT double spd_daylight(unsigned long wavelength, double temperature);

// A spectral power function of wavelength (nm) and temperature (K).
using SpectralPowerFunction = double (*)(unsigned long, double);

// Integrates `spectrum` at `temperature` over the observer, 81 samples 5 nm
// apart, and scales the result so that its largest component is 1.
DRAVIK_EXPORT CIEXYZ spectrum_to_XYZ(double temperature, SpectralPowerFunction spectrum);

// Reference white of a temperature clamped into [lowest, highest] (lowest
// applied first); largest component 1.
DRAVIK_EXPORT CIEXYZ temperature_to_XYZ(double temperature, float lowestTemperature, float highestTemperature);

// Temperature and tint of a colour: bisection on Z/X between the temperature
// bounds until the bracket is 1 K or less, reporting the bracket's midpoint;
// then both results are clamped into their bounds. With a bracket of 1 K or
// less no search runs: the temperature is the middle of the bounds and the tint
// is measured against the reference white there. The search also stops when
// the bracket can no longer be split (infinite or huge bounds), so it always
// ends. A colour with X = 0 has no usable ratio: the temperature still ends
// inside the bounds, and the tint is an infinite ratio clamped into its bounds,
// or NaN when Y is 0 as well.
DRAVIK_EXPORT void XYZ_to_temperature(CIEXYZ color, double* temperature, double* tint, float lowestTemperature,
                                      float highestTemperature, float lowestTint, float highestTint);

// Multipliers 1 / (camera response to `white`) for the four camera channels,
// not normalised; a zero response gives an infinite multiplier.
DRAVIK_EXPORT void xyz2mul(CIEXYZ white, double* multipliers, float camFromXYZ[4][3]);

// Multipliers of the reference white of `temperature` (clamped into the bounds)
// with its Y scaled by `tint` (not clamped).
DRAVIK_EXPORT void temp2mul(double temperature, double tint, double* multipliers, float camFromXYZ[4][3],
                            float lowestTemperature, float highestTemperature);

// The white that four multipliers neutralise; a multiplier at or below 0 (or
// NaN) drops its channel.
DRAVIK_EXPORT CIEXYZ mul2xyz(const float* multipliers, float xyzFromCam[3][4]);

// Temperature and tint of the white that four multipliers neutralise.
DRAVIK_EXPORT void mul2temp(float* multipliers, double* temperature, double* tint, float xyzFromCam[3][4],
                            float lowestTemperature, float highestTemperature, float lowestTint, float highestTint);

// CIE XYZ (white at Y = 100) of an sRGB-encoded colour of three channels,
// nominally 0 to 1.
DRAVIK_EXPORT CIEXYZ rgb2xyz(double* color);

// Temperature and tint of an sRGB-encoded colour.
DRAVIK_EXPORT void rgb2temp(double* color, double* temperature, double* tint, float lowestTemperature,
                            float highestTemperature, float lowestTint, float highestTint);

// ---------------------------------------------------------------------------
// Display model, for linear (four-channel) raw data such as linear DNG. Whites are
// linear Display P3; multipliers are three doubles red, green, blue with green
// 1. Temperature sits on the Planckian locus in CIE 1960 (u, v); tint maps the
// signed distance from the locus (duv, -0.025 to +0.025) linearly onto the tint
// range, the greener end high. Bounds are doubles in the order lowest and
// highest temperature, lowest and highest tint.
// ---------------------------------------------------------------------------

// Temperature and tint of the white that three multipliers neutralise. A
// multiplier at or below 1e-6 counts as 1. The temperature comes from exactly 30
// halvings of the temperature bounds; the tint is clamped into its bounds.
DRAVIK_EXPORT void mul2temp_display(float* multipliers, double* temperature, double* tint, double lowestTemperature,
                                    double highestTemperature, double lowestTint, double highestTint);

// Multipliers for a temperature and tint, each first clamped into its bounds.
// A tint range of no width (lowest tint = highest tint) holds only its middle,
// so the white lies on the locus. A white without red or blue (component at or
// below 0, only far outside the usual bounds) gives +infinity for that
// multiplier.
DRAVIK_EXPORT void temp2mul_display(double temperature, double tint, double* multipliers, double lowestTemperature,
                                    double highestTemperature, double lowestTint, double highestTint);

// Temperature and tint of a linear Display P3 colour, both clamped into their
// bounds.
DRAVIK_EXPORT void rgb2temp_proraw(double* color, double* temperature, double* tint, double lowestTemperature,
                                   double highestTemperature, double lowestTint, double highestTint);

// The locus temperature whose u matches `u` (v is not used): bisection until
// the bracket is 1 K or less, at most 30 midpoints. Bounds 1 K or less apart
// give 6500 K, even outside them.
DRAVIK_EXPORT double find_temperature_from_uv(double u, double v, double lowestTemperature, double highestTemperature);

// Signed distance of (u, v) from the locus point of `temperature` along the
// locus normal: positive towards magenta, negative towards green.
DRAVIK_EXPORT double compute_duv(double u, double v, double temperature);

// Automatic white-balance multipliers from a linear Display P3 gray sample.
DRAVIK_EXPORT void awb_proraw(double* color, double* multipliers, double lowestTemperature, double highestTemperature,
                              double lowestTint, double highestTint);
