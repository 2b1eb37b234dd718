#include "OutputDirectory.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace develop_road {

namespace fs = std::filesystem;

std::optional<std::string> prepareOutputDirectory(const fs::path& directory) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) return "cannot create the directory: " + error.message();
    if (!fs::is_directory(directory, error)) return "not a directory";

    // Permission bits do not tell (root writes anywhere, a read-only mount
    // refuses everyone): try it with a probe file, removed at once.
    std::string pattern = (directory / ".develop-probe-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int probe = ::mkstemp(name.data());
    if (probe < 0) return std::string("cannot write into the directory: ") + std::strerror(errno);
    ::close(probe);
    ::unlink(name.data());
    return std::nullopt;
}

} // namespace develop_road
