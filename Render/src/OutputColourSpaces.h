#pragma once
// The RGB spaces a picture is written in: their transfer curves, their ICC
// profiles (built with lcms2) and the matrices that take the rendering's
// linear sRGB values into them.

#include <Render/PictureOutput.h>

#include <array>
#include <cstdint>
#include <span>

namespace render {

// Linear sRGB (D65) to the space's linear RGB, row-major. For ProPhoto (D50
// white) the colours are adapted the way lcms2 adapts them (Bradford), so
// that a colour read back through the embedded profile lands on the same
// D50 XYZ whichever space it was written in. Derived from the profiles'
// own colorant tags: the pixels and the profile cannot disagree.
using Matrix3 = std::array<double, 9>;
const Matrix3& linearSrgbToSpace(OutputColourSpace space);

// The transfer curve, linear [0, 1] -> encoded [0, 1], and its inverse.
double encodeTransfer(OutputColourSpace space, double linear);
double decodeTransfer(OutputColourSpace space, double encoded);

// The ICC profile the file embeds, built once per process. The header's
// date is fixed so that the same picture gives the same bytes.
std::span<const std::uint8_t> iccProfile(OutputColourSpace space);

}  // namespace render
