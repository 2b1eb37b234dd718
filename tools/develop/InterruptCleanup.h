#pragma once

#include <string>

namespace develop_road {

// A directory of the program's own that SIGINT, SIGTERM or SIGHUP must not
// leave behind: the handler removes the files directly in it and the
// directory itself, then lets the signal end the program as it would have.
// One directory at a time; a signal the program was started ignoring stays
// ignored.
void removeOnInterrupt(const std::string& directory);
// The directory is gone or no longer the program's: nothing to remove.
void forgetOnInterrupt();

} // namespace develop_road
