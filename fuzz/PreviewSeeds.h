#pragma once

#include <filesystem>

namespace fuzz {

// Seeds of the preview_fit target: a picture header and a preview of the same
// scene as the camera might store it (JPEG baseline and progressive, PPM of 8
// and 16 bits, PGM, turned a quarter), and previews cut short or declaring
// sizes no preview has.
void writePreviewFitSeeds(const std::filesystem::path& dir);

}  // namespace fuzz
