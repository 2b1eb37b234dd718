#pragma once
// How different two colours look: CIELAB from linear sRGB, and the CIEDE2000
// colour difference as Sharma, Wu and Dalal (2005) set out its formulas.

namespace render {

struct Lab {
    double L = 0, a = 0, b = 0;
};

// Linear sRGB (Rec. 709 primaries, D65 white at 1) to CIELAB under D65.
Lab labFromLinearSrgb(double red, double green, double blue);

double ciede2000(const Lab& first, const Lab& second);

}  // namespace render
