#pragma once

#include "DngFixtures.h"

#include <Lenticor/LTLens.h>

#include <filesystem>
#include <vector>

namespace tests::tools::develop {

// The lens that shotDng() names, 10-50 mm, calibrated at known focal lengths:
// distortion at 12, 20, 30 and 40 mm, TCA at 12 and 40 mm, vignetting at 20 mm
// (f/2.8, f/4, f/8) and 30 mm (f/2.8, f/8), each at 1 m and 10 m.
LTLens calibratedLens();

// An archive of calibratedLens() and another lens, written with Lenticor.
void writeLensArchive(const std::filesystem::path& archive);

// A 64 x 48 RGGB shot with colour matrix, as-shot neutral, a JPEG preview and
// the lens of calibratedLens() at 25 mm and f/5.6.
tests::helpers::DngDescription shotDng();

} // namespace tests::tools::develop
