#pragma once

#include "CameraFiles.h"

#include <filesystem>

namespace tests::dravik {

// The shared collection of real camera files beside the source tree; its
// MANIFEST.md says what each file holds. Set by the build.
inline const std::filesystem::path kSampleDirectory{DRAVIK_SAMPLE_DIRECTORY};

} // namespace tests::dravik
