#pragma once
// The multipliers that balance a picture as shot, from what the develop object
// hands out as its white balance.

#include <Render/Export.h>

#include <Dravik/SimdTypes.h>

namespace render {

// The rendering multipliers of the develop object's whiteBalance(): red,
// green, blue and fourth lane with green 1, so that the as-shot neutral
// renders grey.
//
// The develop object's lanes are not all multipliers. For a DNG with as-shot
// neutral n they are (1/n0, n1, 1/n2, n1): lanes 1 and 3 hold the neutral's
// green itself, and whenever n1 is not 1 (converters that write the neutral
// unnormalised) applying them as they are casts the picture. The true
// multipliers are the inverse neutral over its green, (n1/n0, 1, n1/n2, 1).
// For other files the lanes are already multipliers over green
// (r, 1, b, fourth). One rule reads both: red and blue times lane 1, lane 3
// over lane 1, and green 1, which leaves the second layout as it is. The
// develop object's fixed default for four-colour cameras without an as-shot
// red or blue, (2.1069958, 1.04, 1.3212904, 1.04), is a set of multipliers
// green included, and comes back as it is.
//
// Lanes that hold no white balance (see holdsAsShotBalance) come back as they
// are, for the caller to refuse.
RENDER_EXPORT simd_float4 asShotMultipliers(simd_float4 whiteBalance);

}  // namespace render
