#pragma once
// The ground truth as a PFM file (portable float map: "PF", width height,
// -1 for little-endian, then float RGB rows from the bottom row up).

#include "DemosaicGroundTruth.h"

#include <filesystem>
#include <optional>
#include <string>

namespace bench {

// False with `error` set when the file cannot be written whole.
bool writeTruthPfm(const TruthPicture& truth, const std::filesystem::path& path, std::string& error);

std::optional<TruthPicture> readTruthPfm(const std::filesystem::path& path, std::string& error);

}  // namespace bench
