#pragma once

#include <optional>
#include <string>

namespace common {

// Why `path` cannot be read as an input file, in the words the programs print
// after it: "no such file", "is a directory", "not a regular file", or the
// system's reason it cannot be read ("Permission denied"). Nothing when it is
// a readable regular file (a symbolic link counts as what it points to).
std::optional<std::string> inputFileProblem(const std::string& path);

} // namespace common
