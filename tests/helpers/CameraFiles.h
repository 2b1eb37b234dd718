#pragma once

#include <filesystem>

namespace tests::helpers {

// A genuine Canon EOS 30D raw, shipped by Debian's rawtran-doc package
// (scripts/install-packages.sh installs it).
inline const std::filesystem::path kCanonEos30dRaw{"/usr/share/doc/rawtran/IMG_5952.CR2"};

// Genuine camera files of several makers kept beside the checkout; tests that
// read them skip, saying so, when the directory is not there.
inline const std::filesystem::path kCameraSamples{TESTS_CAMERA_SAMPLES};
// Among them, a Canon EOS D30 raw that holds no as-shot white balance.
inline const std::filesystem::path kCanonEosD30Raw = kCameraSamples / "canon-eos-d30.crw";

} // namespace tests::helpers
