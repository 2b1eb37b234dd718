#include <Common/InputFile.h>

#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace common {

std::optional<std::string> inputFileProblem(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return "no such file";
    // Looked at without opening: opening a FIFO would wait for a writer.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int errorNumber = errno;
        if (errorNumber == ENOENT || errorNumber == ENOTDIR) return "no such file";
        return std::system_category().message(errorNumber);  // a link loop, a closed directory, ...
    }
    if (S_ISDIR(info.st_mode)) return "is a directory";
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (::access(path.c_str(), R_OK) != 0) return std::system_category().message(errno);
    return std::nullopt;
}

} // namespace common
