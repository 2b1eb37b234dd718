// The spectral white-balance model: reference whites integrated from a
// blackbody or CIE daylight spectrum, camera multipliers through the camera
// matrices. The arithmetic order below is part of the results: sums run from 0
// in the stated order and nothing is fused.

#include <Dravik/ColorTemperature.h>

#include "ColorTemperatureSinglePrecision.h"
#include "ColorTemperatureTables.h"

#include <cmath>
#include <cstddef>

namespace {

using dravik::detail::cie_1931_std_colorimetric_observer;
using dravik::detail::cie_daylight_components;

// Radiation constants 2*pi*h*c^2 (W m^2) and h*c/k (m K) from h = 6.62606957e-34 J s,
// c = 299792458 m/s and k = 1.3806488e-23 J/K.
constexpr double kFirstRadiationConstant = 3.7417715246641283e-16;
constexpr double kSecondRadiationConstant = 0.014387769599838156;

// The daylight reference takes over from the blackbody here.
constexpr double kDaylightFromTemperature = 4000;

// Chromaticity of the daylight spectrum outside the daylight locus.
constexpr double kFallbackDaylightX = 0.3127;
constexpr double kFallbackDaylightY = 0.329;

// Raises `value` to `lowest` if below it, then lowers it to `highest` if above it.
double clampLowestFirst(double value, double lowest, double highest) {
    if (lowest > value) value = lowest;
    if (value > highest) value = highest;
    return value;
}

// Blackbody exitance at `lambda` metres. The fifth power is a plain product,
// within a few units in the last place of the exact power and several times
// cheaper than pow(): a temperature search evaluates it about a thousand times.
double blackbodyPower(double lambda, double temperature) {
    const double lambdaFifth = lambda * lambda * lambda * lambda * lambda;
    return kFirstRadiationConstant / (lambdaFifth * (std::exp(kSecondRadiationConstant / (lambda * temperature)) - 1));
}

double metres(unsigned long wavelength) { return static_cast<double>(wavelength) * 1e-9; }

// The weights of the daylight basis functions S1 and S2 at a temperature.
struct DaylightWeights {
    double m1;
    double m2;
};

DaylightWeights daylightWeights(double temperature) {
    CIExyY white{kFallbackDaylightX, kFallbackDaylightY, 1.0};
    whitePointFromTemp(&white, temperature);
    const double x = white.x;
    const double y = white.y;
    const double m = 0.0241 + 0.2562 * x - 0.7341 * y;
    return {(-1.3515 - 1.7703 * x + 5.9114 * y) / m, (0.0300 - 31.4424 * x + 30.0717 * y) / m};
}

double daylightPower(std::size_t row, const DaylightWeights& weights) {
    const double* s = cie_daylight_components[row].values;
    return s[0] + weights.m1 * s[1] + weights.m2 * s[2];
}

// Sums power(row, wavelength) times the observer over its 81 rows and scales the
// largest component to 1.
template <typename Power>
CIEXYZ integrateOverObserver(const Power& power) {
    double X = 0;
    double Y = 0;
    double Z = 0;
    for (std::size_t i = 0; i < cie_1931_std_colorimetric_observer.size(); ++i) {
        const unsigned long wavelength = dravik::detail::kObserverFirstWavelength + i * dravik::detail::kTableStep;
        const double p = power(i, wavelength);
        const double* observer = cie_1931_std_colorimetric_observer[i].values;
        X += p * observer[0];
        Y += p * observer[1];
        Z += p * observer[2];
    }
    double largest = X > Y ? X : Y;
    if (Z > largest) largest = Z;
    return {X / largest, Y / largest, Z / largest};
}

// Row of the daylight table for an observer row.
constexpr std::size_t kDaylightRowOfFirstObserverRow =
    (dravik::detail::kObserverFirstWavelength - dravik::detail::kDaylightFirstWavelength) / dravik::detail::kTableStep;

// The reference white of the search, and the bisection of the temperature
// bracket on Z/X (the reference's Z/X falls as the temperature rises).
struct TemperatureSearch {
    double temperature;
    CIEXYZ reference;
};

TemperatureSearch searchTemperature(const CIEXYZ& color, float lowestTemperature, float highestTemperature) {
    double low = lowestTemperature;
    double high = highestTemperature;
    double temperature = (low + high) / 2;
    const double target = color.Z / color.X;
    CIEXYZ reference{};
    bool searched = false;
    // The midpoint test also ends brackets that can no longer be split (infinite
    // bounds, or ends more than 1 K apart but adjacent in double precision).
    while (high - low > 1 && low < temperature && temperature < high) {
        reference = temperature_to_XYZ(temperature, lowestTemperature, highestTemperature);
        if (reference.Z / reference.X > target) high = temperature;
        else low = temperature;
        temperature = (low + high) / 2;
        searched = true;
    }
    // Without a search there is no reference yet: take the one at the reported temperature.
    if (!searched) reference = temperature_to_XYZ(temperature, lowestTemperature, highestTemperature);
    return {temperature, reference};
}

} // namespace

bool whitePointFromTemp(CIExyY* white, double temperature) {
    const double t = temperature;
    double x;
    if (t >= 4000 && t <= 7000) {
        x = -4.607e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063;
    } else if (t > 7000 && t <= 25000) {
        x = -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.23704;
    } else {
        return false;
    }
    white->x = x;
    white->y = -3 * x * x + 2.87 * x - 0.275;
    white->Y = 1.0;
    return true;
}

double spd_blackbody(unsigned long wavelength, double temperature) {
    return blackbodyPower(metres(wavelength), temperature);
}

double spd_daylight(unsigned long wavelength, double temperature) {
    if (wavelength < dravik::detail::kDaylightFirstWavelength) return 0;
    const std::size_t row = (wavelength - dravik::detail::kDaylightFirstWavelength) / dravik::detail::kTableStep;
    if (row >= cie_daylight_components.size()) return 0;
    return daylightPower(row, daylightWeights(temperature));
}

CIEXYZ spectrum_to_XYZ(double temperature, SpectralPowerFunction spectrum) {
    return integrateOverObserver(
        [&](std::size_t, unsigned long wavelength) { return spectrum(wavelength, temperature); });
}

// The same sums as spectrum_to_XYZ with spd_blackbody or spd_daylight, with the
// daylight weights worked out once per white instead of once per wavelength.
CIEXYZ temperature_to_XYZ(double temperature, float lowestTemperature, float highestTemperature) {
    const double t = clampLowestFirst(temperature, lowestTemperature, highestTemperature);
    if (t < kDaylightFromTemperature)
        return integrateOverObserver(
            [t](std::size_t, unsigned long wavelength) { return blackbodyPower(metres(wavelength), t); });
    const DaylightWeights weights = daylightWeights(t);
    return integrateOverObserver(
        [&weights](std::size_t row, unsigned long) { return daylightPower(kDaylightRowOfFirstObserverRow + row, weights); });
}

void XYZ_to_temperature(CIEXYZ color, double* temperature, double* tint, float lowestTemperature,
                        float highestTemperature, float lowestTint, float highestTint) {
    const TemperatureSearch found = searchTemperature(color, lowestTemperature, highestTemperature);
    const CIEXYZ& reference = found.reference;
    const double foundTint = (color.Y / color.X) / (reference.Y / reference.X);
    *temperature = clampLowestFirst(found.temperature, lowestTemperature, highestTemperature);
    *tint = clampLowestFirst(foundTint, lowestTint, highestTint);
}

void xyz2mul(CIEXYZ white, double* multipliers, float camFromXYZ[4][3]) {
    const double xyz[3] = {white.X, white.Y, white.Z};
    for (int channel = 0; channel < 4; ++channel) {
        double response = 0;
        for (int j = 0; j < 3; ++j) response += static_cast<double>(camFromXYZ[channel][j]) * xyz[j];
        multipliers[channel] = 1 / response;
    }
}

void temp2mul(double temperature, double tint, double* multipliers, float camFromXYZ[4][3], float lowestTemperature,
              float highestTemperature) {
    CIEXYZ white = temperature_to_XYZ(temperature, lowestTemperature, highestTemperature);
    white.Y *= tint;
    xyz2mul(white, multipliers, camFromXYZ);
}

CIEXYZ mul2xyz(const float* multipliers, float xyzFromCam[3][4]) {
    double inverse[4];
    for (int k = 0; k < 4; ++k)
        inverse[k] = multipliers[k] > 0 ? 1.0 / static_cast<double>(multipliers[k]) : 0.0;

    double xyz[3];
    for (int row = 0; row < 3; ++row) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += static_cast<double>(xyzFromCam[row][k]) * inverse[k];
        xyz[row] = sum;
    }
    return {xyz[0], xyz[1], xyz[2]};
}

void mul2temp(float* multipliers, double* temperature, double* tint, float xyzFromCam[3][4], float lowestTemperature,
              float highestTemperature, float lowestTint, float highestTint) {
    XYZ_to_temperature(mul2xyz(multipliers, xyzFromCam), temperature, tint, lowestTemperature, highestTemperature,
                       lowestTint, highestTint);
}

CIEXYZ rgb2xyz(double* color) {
    using dravik::detail::roundToSingle;
    double linear[3];
    for (int c = 0; c < 3; ++c) {
        const double encoded = roundToSingle(color[c]);
        const double value = encoded > 0.04045 ? std::pow((encoded + 0.055) / 1.055, 2.4) : encoded / 12.92;
        const float scaled = roundToSingle(value) * 100.0f;
        linear[c] = scaled;
    }
    const double r = linear[0];
    const double g = linear[1];
    const double b = linear[2];
    return {roundToSingle(0.4124 * r + 0.3576 * g + 0.1805 * b), roundToSingle(0.2126 * r + 0.7152 * g + 0.0722 * b),
            roundToSingle(0.0193 * r + 0.1192 * g + 0.9505 * b)};
}

void rgb2temp(double* color, double* temperature, double* tint, float lowestTemperature, float highestTemperature,
              float lowestTint, float highestTint) {
    XYZ_to_temperature(rgb2xyz(color), temperature, tint, lowestTemperature, highestTemperature, lowestTint,
                       highestTint);
}
