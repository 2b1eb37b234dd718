#include "OutputDirectory.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace develop_road {

std::string renderingName(render::PictureFormat format) {
    return "developed." + std::string(render::formatExtension(format));
}

namespace fs = std::filesystem;

namespace {

// The first part of `directory` that is a symbolic link leading nowhere,
// which no directory can be created through, said as such.
std::optional<std::string> danglingLinkOnTheWay(const fs::path& directory) {
    fs::path prefix;
    for (const fs::path& part : directory) {
        prefix /= part;
        struct stat own {}, followed {};
        if (::lstat(prefix.c_str(), &own) != 0 || !S_ISLNK(own.st_mode) || ::stat(prefix.c_str(), &followed) == 0)
            continue;
        std::error_code error;
        const fs::path target = fs::read_symlink(prefix, error);
        const std::string what = "a symbolic link to " + (error ? std::string("a path that cannot be read") : target.string()) +
                                 ", which does not exist";
        return prefix == directory ? "it is " + what : prefix.string() + " is " + what;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> prepareOutputDirectory(const fs::path& directory) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) {
        if (auto dangling = danglingLinkOnTheWay(directory)) return "cannot create the directory: " + *dangling;
        return "cannot create the directory: " + error.message();
    }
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
