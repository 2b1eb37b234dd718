#include <Common/InputFile.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace common {

std::optional<std::string> inputFileProblem(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return "no such file";
    if (std::filesystem::is_directory(status)) return "is a directory";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    if (::access(path.c_str(), R_OK) != 0) return std::system_category().message(errno);
    return std::nullopt;
}

} // namespace common
