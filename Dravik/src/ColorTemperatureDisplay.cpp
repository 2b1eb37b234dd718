// The display white-balance model: whites in linear Display P3, temperature
// on the Planckian locus by bisection on u, tint from the signed distance to
// the locus. Sums run from 0 in the stated order and nothing is fused.

#include <Dravik/ColorTemperature.h>

#include "ColorTemperatureLocus.h"

#include <limits>

namespace {

using dravik::detail::isothermal_slope;
using dravik::detail::kDegenerateLength;
using dravik::detail::kFallbackU;
using dravik::detail::kFallbackV;
using dravik::detail::planckian_locus_uv;

// Display P3 (D65) to CIE XYZ, and back.
constexpr double kP3ToXYZ[3][3] = {
    {0.48657095, 0.26566769, 0.19821729},
    {0.22897456, 0.69173852, 0.07928691},
    {0, 0.04511338, 1.04394437},
};
constexpr double XYZ_to_P3[3][3] = {
    {2.49349691, -0.93138362, -0.40271078},
    {-0.82948897, 1.76266406, 0.02362469},
    {0.03584583, -0.07617239, 0.95688452},
};

// A duv of this size reaches either end of the tint range.
constexpr double kDuvScale = 0.025;
constexpr int kSearchSteps = 30;
constexpr double kStoppingWidth = 1;
constexpr double kSearchDefaultTemperature = 6500;
constexpr float kMultiplierFloor = 1e-6f;
constexpr double kGreenFloor = 1e-6;

struct UV {
    double u;
    double v;
};

UV uvOfColor(const double* rgb) {
    double xyz[3];
    for (int row = 0; row < 3; ++row) {
        double sum = 0;
        for (int c = 0; c < 3; ++c) sum += kP3ToXYZ[row][c] * rgb[c];
        xyz[row] = sum;
    }
    const double s = xyz[0] + 15 * xyz[1] + 3 * xyz[2];
    if (s < kDegenerateLength) return {kFallbackU, kFallbackV};
    return {4 * xyz[0] / s, 6 * xyz[1] / s};
}

double locusU(double temperature) {
    double u, v;
    planckian_locus_uv(temperature, &u, &v);
    return u;
}

// One halving of the bracket: u falls as the temperature rises, so a colour
// whose u lies below the locus point's is hotter than the midpoint.
void halve(double u, double mid, double& low, double& high) {
    if (u < locusU(mid)) low = mid;
    else high = mid;
}

double searchFixedSteps(double u, double low, double high) {
    double mid = (low + high) / 2;
    for (int step = 0; step < kSearchSteps; ++step) {
        mid = (low + high) / 2;
        halve(u, mid, low, high);
    }
    return mid;
}

double searchToWidth(double u, double low, double high) {
    if (high - low <= kStoppingWidth) return kSearchDefaultTemperature;
    double mid = kSearchDefaultTemperature;
    for (int step = 0; step < kSearchSteps; ++step) {
        mid = (low + high) / 2;
        halve(u, mid, low, high);
        if (high - low <= kStoppingWidth) break;
    }
    return mid;
}

double clampLowestFirst(double value, double lowest, double highest) {
    if (value < lowest) value = lowest;
    if (value > highest) value = highest;
    return value;
}

double tintFromDuv(double duv, double lowestTint, double highestTint) {
    return (lowestTint + highestTint) / 2 + (duv / -kDuvScale) * ((highestTint - lowestTint) / 2);
}

// The gain that neutralises a primary of `component`; a white without that
// primary has no finite gain.
double gainFor(double green, double component) {
    if (component <= 0) return std::numeric_limits<double>::infinity();
    return green / component;
}

} // namespace

double compute_duv(double u, double v, double temperature) {
    double uLocus, vLocus, nu, nv;
    planckian_locus_uv(temperature, &uLocus, &vLocus);
    isothermal_slope(temperature, &nu, &nv);
    return (u - uLocus) * nu + (v - vLocus) * nv;
}

double find_temperature_from_uv(double u, double /*v*/, double lowestTemperature, double highestTemperature) {
    return searchToWidth(u, lowestTemperature, highestTemperature);
}

void mul2temp_display(float* multipliers, double* temperature, double* tint, double lowestTemperature,
                      double highestTemperature, double lowestTint, double highestTint) {
    double white[3];
    for (int c = 0; c < 3; ++c)
        white[c] = multipliers[c] > kMultiplierFloor ? 1.0 / static_cast<double>(multipliers[c]) : 1.0;
    const UV point = uvOfColor(white);

    const double found = searchFixedSteps(point.u, lowestTemperature, highestTemperature);
    *temperature = found;
    const double duv = compute_duv(point.u, point.v, found);
    *tint = clampLowestFirst(tintFromDuv(duv, lowestTint, highestTint), lowestTint, highestTint);
}

void temp2mul_display(double temperature, double tint, double* multipliers, double lowestTemperature,
                      double highestTemperature, double lowestTint, double highestTint) {
    const double t = clampLowestFirst(temperature, lowestTemperature, highestTemperature);
    const double clampedTint = clampLowestFirst(tint, lowestTint, highestTint);

    // A tint range of no width holds only its middle: no distance from the locus.
    const double halfRange = (highestTint - lowestTint) / 2;
    const double middle = (lowestTint + highestTint) / 2;
    const double duv = halfRange == 0 ? 0.0 : (clampedTint - middle) / halfRange * -kDuvScale;

    double uLocus, vLocus, nu, nv;
    planckian_locus_uv(t, &uLocus, &vLocus);
    isothermal_slope(t, &nu, &nv);
    const double u = uLocus + duv * nu;
    const double v = vLocus + duv * nv;

    // The white at Y = 1.
    const double k = 6 / v;
    const double X = u * k * 0.25;
    const double xyz[3] = {X, 1, (k - X - 15) / 3};

    double rgb[3];
    for (int row = 0; row < 3; ++row) {
        double sum = 0;
        for (int c = 0; c < 3; ++c) sum += XYZ_to_P3[row][c] * xyz[c];
        rgb[row] = sum;
    }
    const double green = rgb[1] < kGreenFloor ? 1.0 : rgb[1];
    multipliers[0] = gainFor(green, rgb[0]);
    multipliers[1] = 1;
    multipliers[2] = gainFor(green, rgb[2]);
}

void rgb2temp_proraw(double* color, double* temperature, double* tint, double lowestTemperature,
                     double highestTemperature, double lowestTint, double highestTint) {
    const UV point = uvOfColor(color);
    const double found = searchToWidth(point.u, lowestTemperature, highestTemperature);
    const double foundTint = tintFromDuv(compute_duv(point.u, point.v, found), lowestTint, highestTint);
    *temperature = clampLowestFirst(found, lowestTemperature, highestTemperature);
    *tint = clampLowestFirst(foundTint, lowestTint, highestTint);
}

void awb_proraw(double* color, double* multipliers, double lowestTemperature, double highestTemperature,
                double lowestTint, double highestTint) {
    const UV point = uvOfColor(color);
    const double found = find_temperature_from_uv(point.u, point.v, lowestTemperature, highestTemperature);
    const double foundTint = tintFromDuv(compute_duv(point.u, point.v, found), lowestTint, highestTint);
    temp2mul_display(found, clampLowestFirst(foundTint, lowestTint, highestTint), multipliers, lowestTemperature,
                     highestTemperature, lowestTint, highestTint);
}
