#include "ArchiveFile.h"

#include <Common/InputFile.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace lenticor::cli {

namespace {

constexpr std::uintmax_t kHeaderSize = 6;
constexpr std::uint16_t kFormatVersion = 1;

} // namespace

std::optional<std::string> archiveProblem(const std::string& path) {
    if (auto problem = common::inputFileProblem(path)) return problem;

    std::error_code error;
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
