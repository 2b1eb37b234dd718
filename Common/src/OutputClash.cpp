#include <Common/OutputClash.h>

#include <sys/stat.h>

namespace common {

std::optional<std::string> outputClashProblem(const std::string& output, std::span<const std::string> inputs) {
    struct stat out {};
    // stat, not lstat: a link to an input is that input.
    if (::stat(output.c_str(), &out) != 0) return std::nullopt;
    for (const std::string& input : inputs) {
        struct stat in {};
        if (::stat(input.c_str(), &in) != 0) continue;
        if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return output + " is the same file as the input " + input;
    }
    return std::nullopt;
}

} // namespace common
