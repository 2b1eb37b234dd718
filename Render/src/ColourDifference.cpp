/*
 * Converts linear sRGB to CIELAB and measures the difference between two such colours. The
 * difference is built from lightness, chroma and hue steps, each divided by a weight taken from
 * the pair's means, plus a term coupling chroma and hue. Angles are kept in degrees and turned to
 * radians only for the trigonometric calls.
 */
#include "ColourDifference.h"

#include <cmath>
#include <numbers>

namespace render {

namespace {

constexpr double kPi = std::numbers::pi;

double degrees(double radians) { return radians * 180.0 / kPi; }
double radians(double degrees) { return degrees * kPi / 180.0; }

double labCurve(double t) {
    constexpr double epsilon = 216.0 / 24389.0, kappa = 24389.0 / 27.0;
    // The straight segment avoids the cube root's steep slope near zero; both branches give 6/29
    // at epsilon.
    return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

// Hue angle in degrees, 0..360; 0 for a neutral.
// x^7 against 25^7, the weight of chroma in G and R_C.
double chromaWeight(double c) {
    const double c2 = c * c, c7 = c2 * c2 * c2 * c;
    // Runs from 0 for a neutral towards 1, passing about 0.707 at a chroma of 25.
    return std::sqrt(c7 / (c7 + 6103515625.0));
}

double chroma(double a, double b) { return std::sqrt(a * a + b * b); }

double hueAngle(double a, double b) {
    if (a == 0 && b == 0) return 0;
    const double h = degrees(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
}

}  // namespace

Lab labFromLinearSrgb(double red, double green, double blue) {
    const double x = 0.4124564 * red + 0.3575761 * green + 0.1804375 * blue;
    const double y = 0.2126729 * red + 0.7151522 * green + 0.0721750 * blue;
    const double z = 0.0193339 * red + 0.1191920 * green + 0.9503041 * blue;
    // Each coordinate is divided by the white point, whose Y is 1, so white gives L of 100 with a
    // and b near 0.
    const double fx = labCurve(x / 0.95047), fy = labCurve(y), fz = labCurve(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double ciede2000(const Lab& first, const Lab& second) {
    // a' widens a by G, which grows as the pair's mean chroma falls.
    const double c1 = chroma(first.a, first.b), c2 = chroma(second.a, second.b);
    // Ranges from 0.5 for a neutral pair, where a is stretched by half, down towards 0 for vivid
    // ones.
    const double g = 0.5 * (1 - chromaWeight((c1 + c2) / 2));
    const double a1 = (1 + g) * first.a, a2 = (1 + g) * second.a;
    const double cp1 = chroma(a1, first.b), cp2 = chroma(a2, second.b);
    const double hp1 = hueAngle(a1, first.b), hp2 = hueAngle(a2, second.b);

    const double dL = second.L - first.L;
    const double dC = cp2 - cp1;
    double dh = 0;
    // A neutral has no hue, so its hue step stays 0. Otherwise the shorter way round is taken:
    // from 350 to 10 gives -340, which becomes 20.
    if (cp1 * cp2 != 0) {
        dh = hp2 - hp1;
        if (dh > 180) dh -= 360;
        else if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2));

    const double meanL = (first.L + second.L) / 2;
    const double meanCp = (cp1 + cp2) / 2;
    // Left as the sum when either colour is neutral: that one's hue is 0, so the sum is the
    // other's hue.
    double meanH = hp1 + hp2;
    if (cp1 * cp2 != 0) {
        // Hues more than 180 apart are averaged across 0: 355 and 15 add up to 370, giving 5
        // rather than 185.
        if (std::fabs(hp1 - hp2) <= 180) meanH /= 2;
        else meanH = meanH < 360 ? (meanH + 360) / 2 : (meanH - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(radians(meanH - 30)) + 0.24 * std::cos(radians(2 * meanH)) +
                     0.32 * std::cos(radians(3 * meanH + 6)) - 0.20 * std::cos(radians(4 * meanH - 63));
    const double away = (meanH - 275) / 25;
    // Peaks at 30 degrees for a mean hue of 275 and fades quickly on either side, so the coupling
    // term matters mainly among blues.
    const double dTheta = 30 * std::exp(-away * away);
    const double rc = 2 * chromaWeight(meanCp);
    const double meanL50 = (meanL - 50) * (meanL - 50);
    const double sl = 1 + 0.015 * meanL50 / std::sqrt(20 + meanL50);
    const double sc = 1 + 0.045 * meanCp;
    const double sh = 1 + 0.015 * meanCp * t;
    const double rt = -std::sin(radians(2 * dTheta)) * rc;
    const double l = dL / sl, c = dC / sc, h = dH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

}  // namespace render
