#pragma once
// One raw file rendered both ways with the same plain pipeline: camera balance,
// bilinear demosaic, sRGB primaries and curve, no brightening, clipped
// highlights, no lens corrections.

#include "AgreementGeometry.h"
#include "DevelopRun.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tests::tools::develop {

// The decoder's own converter, built beside the decoder from the same source;
// empty when that build holds none.
inline const std::filesystem::path kConverterProgram{DEVELOP_CONVERTER_PROGRAM};

struct Rendering {
    std::optional<RgbPicture> picture;
    std::optional<OrientedArea> area; // in sensor coordinates, with its flip
};

// `develop RAW --json` with a lens archive that does not exist, into
// scratch/ours. The area is the unpack step's visible area and orientation.
struct OurRendering : Rendering {
    DevelopRun run;
    nlohmann::json lensStep;
};
OurRendering renderOurs(const std::filesystem::path& scratch, const std::filesystem::path& raw);

// `dcraw_emu -w -o 1 -q 0 -g 2.4 12.92 -W -H 0 -j` into scratch/converter.ppm;
// the area is the decoder's own visible area and flip for the file. -j keeps
// non-square pixels unstretched, as ours are; it changes nothing else.
struct ConverterRendering : Rendering {
    int exitStatus = -1;
    std::string errors;
};
ConverterRendering renderWithConverter(const std::filesystem::path& scratch, const std::filesystem::path& raw);

} // namespace tests::tools::develop
