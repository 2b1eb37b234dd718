/*
 * Maps a colour temperature to a point on the Planckian locus and to the direction across it.
 * Cubics in 1/T give x, cubics in x give y, and the pair is projected to CIE 1960 (u, v). The
 * normal is built from two such points, so it inherits the fits and their fallback point.
 */
#include "ColorTemperatureLocus.h"

#include <cmath>

namespace dravik::detail {

namespace {

// Half the temperature chord that gives the locus direction.
constexpr double kNormalOffset = 50;

} // namespace

void planckian_locus_uv(double temperature, double* u, double* v) {
    const double t = temperature;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double x = t <= 4000 ? -266123900 / t3 - 234358.9 / t2 + 877.6956 / t + 0.17991
                               : -3025846900 / t3 + 2107037.9 / t2 + 222.6347 / t + 0.24039;

    const double x2 = x * x;
    const double x3 = x2 * x;
    double y;
    // At 5000 K, x is about 0.3450 and y about 0.3516, which gives (u, v) of about (0.2114,
    // 0.3231).
    if (t <= 2222) y = -1.1063814 * x3 - 1.3481102 * x2 + 2.18555832 * x - 0.20219683;
    else if (t <= 4000) y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    else y = 3.081758 * x3 - 5.8733867 * x2 + 3.75112997 * x - 0.37001483;

    const double d = -2 * x + 12 * y + 3;
    if (std::fabs(d) < kDegenerateLength) {
        *u = kFallbackU;
        *v = kFallbackV;
        return;
    }
    *u = 4 * x / d;
    *v = 6 * y / d;
}

void isothermal_slope(double temperature, double* n_u, double* n_v) {
    double uLow, vLow, uHigh, vHigh;
    planckian_locus_uv(temperature - kNormalOffset, &uLow, &vLow);
    planckian_locus_uv(temperature + kNormalOffset, &uHigh, &vHigh);
    const double du = uHigh - uLow;
    const double dv = vHigh - vLow;
    const double length = std::sqrt(du * du + dv * dv);
    if (length < kDegenerateLength) {
        *n_u = 0;
        *n_v = 1;
        return;
    }
    *n_u = -dv / length;
    *n_v = du / length;
}

} // namespace dravik::detail
