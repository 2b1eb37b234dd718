#pragma once

#include <optional>
#include <string>

namespace common {

// Why `path` cannot be read as an input file, in the words the programs print
// after it: "no such file", "is a directory", "not a regular file" (a FIFO, a
// device, a socket), or the system's reason it cannot be reached or read
// ("Too many levels of symbolic links", "Permission denied"). Nothing when it
// is a readable regular file (a symbolic link counts as what it points to).
// The path is never opened, so a FIFO cannot make the check wait.
std::optional<std::string> inputFileProblem(const std::string& path);

} // namespace common
