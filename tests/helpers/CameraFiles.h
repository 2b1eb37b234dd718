#pragma once

#include <filesystem>

namespace tests::helpers {

// A genuine Canon EOS 30D raw, shipped by Debian's rawtran-doc package
// (scripts/install-packages.sh installs it).
inline const std::filesystem::path kCanonEos30dRaw{"/usr/share/doc/rawtran/IMG_5952.CR2"};

} // namespace tests::helpers
