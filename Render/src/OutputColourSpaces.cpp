/*
 * Describes four RGB output spaces to the rest of the renderer: a matrix from linear sRGB, a
 * transfer curve in both directions, and the bytes of an ICC profile to embed. One table of white
 * points, primaries and curves feeds both sides. The transfer functions read it directly, while
 * the matrices take a longer way: lcms2 builds and saves a profile, and the colorants are read
 * back from those saved bytes. Pixels converted here therefore agree with what a reader of the
 * embedded profile works out. Profiles and matrices are computed on first use and kept in function
 * statics.
 */
#include "OutputColourSpaces.h"

#include <lcms2.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace render {
namespace {

// ICC parametric curve of type 4, encoded -> linear: Y = (aX + b)^g for
// X >= d, Y = cX below.
struct Curve {
    // The break d is an encoded value; the same point in linear light is c * d, which
    // encodeTransfer derives. With c and d both 0 there is no straight part, and buildProfile
    // takes that as the sign of a pure power.
    double g, a, b, c, d;
};

// Chromaticities as xyY. The Y of 1 given with each primary is not its luminance: lcms2 solves the
// three luminances so that RGB (1, 1, 1) gives the white.
struct SpaceDefinition {
    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
    Curve curve;
    const char* description;
};

constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};
constexpr cmsCIExyY kD50{0.3457, 0.3585, 1.0};
constexpr Curve kSrgbCurve{2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
// Adobe RGB (1998): a pure power whose exponent 563/256 a one-entry ICC
// curve holds exactly.
constexpr Curve kAdobeCurve{563.0 / 256.0, 1, 0, 0, 0};
// ROMM RGB: 1.8 above linear 1/512, a straight toe of slope 16 below it
// (encoded 1/32), which meets the power there.
constexpr Curve kRommCurve{1.8, 1, 0, 1.0 / 16.0, 1.0 / 32.0};

const SpaceDefinition& definition(OutputColourSpace space) {
    static const SpaceDefinition srgb{kD65, {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}}, kSrgbCurve, "sRGB"};
    static const SpaceDefinition p3{kD65, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, kSrgbCurve,
                                    "Display P3"};
    static const SpaceDefinition adobe{kD65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, kAdobeCurve,
                                       "Adobe RGB (1998) compatible"};
    static const SpaceDefinition romm{kD50, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, kRommCurve,
                                      "ProPhoto RGB compatible"};
    switch (space) {
        case OutputColourSpace::srgb: return srgb;
        case OutputColourSpace::displayP3: return p3;
        case OutputColourSpace::adobeRgb: return adobe;
        case OutputColourSpace::prophoto: return romm;
    }
    return srgb;
}

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
struct CurveFreer {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
struct MluFreer {
    void operator()(cmsMLU* mlu) const { cmsMLUfree(mlu); }
};

// lcms2 keeps its own copy of a tag it writes, so the text object can be freed on return. False
// means that one of the three steps failed.
bool setText(cmsHPROFILE profile, cmsTagSignature tag, const char* text) {
    const std::unique_ptr<cmsMLU, MluFreer> mlu(cmsMLUalloc(nullptr, 1));
    return mlu && cmsMLUsetASCII(mlu.get(), "en", "US", text) && cmsWriteTag(profile, tag, mlu.get());
}

std::vector<std::uint8_t> buildProfile(OutputColourSpace space) {
    const SpaceDefinition& d = definition(space);
    // In the order lcms2 expects for type 4; type 1 reads only the first.
    const double parameters[5] = {d.curve.g, d.curve.a, d.curve.b, d.curve.c, d.curve.d};
    // A pure power is stored as type 1 (one number), the others as type 4.
    const bool purePower = d.curve.c == 0 && d.curve.d == 0;
    const std::unique_ptr<cmsToneCurve, CurveFreer> curve(
        cmsBuildParametricToneCurve(nullptr, purePower ? 1 : 4, parameters));
    if (!curve) throw std::runtime_error("lcms2 cannot build a tone curve");
    // One curve serves all three channels. The profile takes copies, so `curve` stays the owner.
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    const Profile profile(cmsCreateRGBProfile(&d.white, &d.primaries, curves));
    if (!profile || !setText(profile.get(), cmsSigProfileDescriptionTag, d.description) ||
        !setText(profile.get(), cmsSigCopyrightTag, "No copyright, use freely"))
        throw std::runtime_error("lcms2 cannot build a profile");
    // Saving to a null buffer only reports the size needed; the second call fills the buffer.
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size)) throw std::runtime_error("lcms2 cannot save a profile");
    std::vector<std::uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) throw std::runtime_error("lcms2 cannot save a profile");
    bytes.resize(size);
    // The creation date (bytes 24..35: year, month, day, hours, minutes,
    // seconds, big-endian) would make every run's files differ: 2026-01-01.
    // No profile ID is computed, so nothing depends on these bytes.
    const std::uint8_t date[12] = {0x07, 0xEA, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    std::copy(std::begin(date), std::end(date), bytes.begin() + 24);
    return bytes;
}

struct SpaceData {
    std::vector<std::uint8_t> profile;
    Matrix3 toXyz{};  // the space's linear RGB -> D50 XYZ, as the saved profile says
};

// Rows of the colorant tags of the saved profile: columns are R, G, B.
Matrix3 colorants(const std::vector<std::uint8_t>& bytes) {
    const Profile profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    if (!profile) throw std::runtime_error("lcms2 cannot read back a profile it saved");
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    Matrix3 m{};
    for (int column = 0; column < 3; ++column) {
        // The profile owns what cmsReadTag returns, so the numbers are copied out before it
        // closes.
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), tags[column]));
        if (xyz == nullptr) throw std::runtime_error("a built profile lacks its colorants");
        // Row-major: green, column 1, fills m[1], m[4] and m[7].
        m[0 + column] = xyz->X;
        m[3 + column] = xyz->Y;
        m[6 + column] = xyz->Z;
    }
    return m;
}

// Row-major a * b: applied to a colour, b acts first.
Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) m[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    return m;
}

// The adjugate over the determinant. The determinant is not tested, so m must be invertible, as it
// is for primaries that do not lie on one line.
Matrix3 inverse(const Matrix3& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
            (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
            (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

// The result indexes arrays of four, so the enumerators have to be 0 to 3. A fifth space needs
// larger arrays and a place in both loops that fill them, besides its definition.
std::size_t indexOf(OutputColourSpace space) { return static_cast<std::size_t>(space); }

const SpaceData& spaceData(OutputColourSpace space) {
    // The first request for any space builds all four. If lcms2 fails, the exception leaves the
    // static uninitialised and the next call tries again.
    static const std::array<SpaceData, 4> all = [] {
        std::array<SpaceData, 4> data;
        for (OutputColourSpace s : {OutputColourSpace::srgb, OutputColourSpace::displayP3, OutputColourSpace::adobeRgb,
                                    OutputColourSpace::prophoto}) {
            SpaceData& one = data[indexOf(s)];
            one.profile = buildProfile(s);
            one.toXyz = colorants(one.profile);
        }
        return data;
    }();
    return all[indexOf(space)];
}

}  // namespace

const Matrix3& linearSrgbToSpace(OutputColourSpace space) {
    static const std::array<Matrix3, 4> matrices = [] {
        std::array<Matrix3, 4> m{};
        const Matrix3& srgbToXyz = spaceData(OutputColourSpace::srgb).toXyz;
        // Out of linear sRGB into D50 XYZ, then into the target space. Both colorant sets are
        // already adapted to D50, so white stays white even for ProPhoto, whose own white differs
        // from sRGB's. sRGB itself gets an exact identity, free of the rounding that multiplying
        // by an inverse would leave.
        for (OutputColourSpace s : {OutputColourSpace::srgb, OutputColourSpace::displayP3, OutputColourSpace::adobeRgb,
                                    OutputColourSpace::prophoto})
            m[indexOf(s)] = s == OutputColourSpace::srgb ? Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}
                                                         : multiply(inverse(spaceData(s).toXyz), srgbToXyz);
        return m;
    }();
    return matrices[indexOf(space)];
}

double encodeTransfer(OutputColourSpace space, double linear) {
    const Curve& k = definition(space).curve;
    // The inverse of the ICC form: X = (Y^(1/g) - b) / a above the break.
    const double linearBreak = k.c * k.d;
    // For sRGB the break is 0.04045 / 12.92, about 0.00313, and negative values continue along the
    // straight part. A pure power has its break at 0: zero and below give 0, which avoids both
    // dividing by c = 0 and a root of a negative number.
    if (linear <= linearBreak) return k.c == 0 ? 0.0 : linear / k.c;
    return (std::pow(linear, 1 / k.g) - k.b) / k.a;
}

// For sRGB, 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
double decodeTransfer(OutputColourSpace space, double encoded) {
    const Curve& k = definition(space).curve;
    if (encoded < k.d) return k.c * encoded;
    return std::pow(k.a * encoded + k.b, k.g);
}

// The span points into the cached profile, which lasts as long as the program's statics, so
// callers need not copy it.
std::span<const std::uint8_t> iccProfile(OutputColourSpace space) { return spaceData(space).profile; }

}  // namespace render
