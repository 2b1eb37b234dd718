/*
 * Keeps a uniquely named directory for as long as its object lives, with helpers to write files
 * into it and list them. Construction and writing throw on failure, while cleanup stays silent. A
 * free function picks a memory-backed parent directory when one is usable.
 */
#include <Common/ScratchDirectory.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

namespace common {

ScratchDirectory::ScratchDirectory(std::string_view prefix, const std::filesystem::path& base) {
    const std::filesystem::path parent = base.empty() ? std::filesystem::temp_directory_path() : base;
    // mkdtemp needs the six X at the end and overwrites them in place, so the pattern must be a
    // writable string and holds the real name afterwards.
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot create a scratch directory in " + parent.string());
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDirectory::writeFile(std::string_view name, std::span<const std::uint8_t> bytes) const {
    const std::filesystem::path file = path_ / std::filesystem::path(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late failure such as a full disk shows in the check below.
    out.close();
    if (!out) throw std::system_error(EIO, std::generic_category(), "cannot write " + file.string());
    return file;
}

std::vector<std::string> ScratchDirectory::fileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path inMemoryScratchBase() {
    std::error_code error;
    // With an error_code, a missing directory gives false instead of an exception.
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

} // namespace common
