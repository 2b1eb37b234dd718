#pragma once

#include <string>

namespace develop_road {

// The lens archive develop reads unless --lenses names another: the one beside
// the program, found from the program's own location (the build tree is laid
// out like an install, so the same relative path holds in both). When the
// program cannot see where it runs from, the relative path itself; the lens
// step then says that no archive is there.
std::string defaultLensArchive();

} // namespace develop_road
