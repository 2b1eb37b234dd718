#pragma once
// The two renderings read back as 8-bit RGB.

#include "AgreementGeometry.h"

#include <filesystem>
#include <optional>

namespace tests::tools::develop {

// A binary PPM (P6) of maximum 255, or PGM (P5) with its grey in all three channels, as
// the converter writes them; absent for anything else or a file cut short.
std::optional<RgbPicture> readNetpbm(const std::filesystem::path& file);

// A PNG file; absent when libpng cannot read it.
std::optional<RgbPicture> readPngPicture(const std::filesystem::path& file);

} // namespace tests::tools::develop
