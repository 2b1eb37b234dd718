#include "ArchiveFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace lenticor::cli {

namespace {

constexpr std::uintmax_t kHeaderSize = 6;
constexpr std::uint16_t kFormatVersion = 1;

} // namespace

std::optional<std::string> archiveProblem(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return "no such file";
    if (std::filesystem::is_directory(status)) return "is a directory";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);

    const std::uintmax_t size = std::filesystem::file_size(path, error);
    unsigned char header[kHeaderSize] = {};
    std::ifstream in(path, std::ios::binary);
    if (error || !in.read(reinterpret_cast<char*>(header), sizeof header))
        return "not a lens archive: shorter than the 6-byte header";
    const auto version = static_cast<std::uint16_t>(header[0] | header[1] << 8);
    if (version != kFormatVersion) return "not a lens archive: format version " + std::to_string(version);
    const std::uint32_t indexLength = static_cast<std::uint32_t>(header[2]) | static_cast<std::uint32_t>(header[3]) << 8 |
                                      static_cast<std::uint32_t>(header[4]) << 16 |
                                      static_cast<std::uint32_t>(header[5]) << 24;
    if (kHeaderSize + indexLength > size) return "damaged lens archive: the index runs past the end of the file";
    return std::nullopt;
}

} // namespace lenticor::cli
