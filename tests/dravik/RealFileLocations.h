#pragma once

#include <filesystem>

namespace dravik::test {

// A genuine Canon EOS 30D raw, shipped by Debian's rawtran-doc package
// (scripts/install-packages.sh installs it).
inline const std::filesystem::path kCanonEos30dRaw{"/usr/share/doc/rawtran/IMG_5952.CR2"};

// The shared collection of real camera files beside the source tree; its
// MANIFEST.md says what each file holds. Set by the build.
inline const std::filesystem::path kSampleDirectory{DRAVIK_SAMPLE_DIRECTORY};

} // namespace dravik::test
