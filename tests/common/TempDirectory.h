#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace dravik::test {

// A new, empty directory under the system's temporary directory. It is removed,
// with everything in it, when the object goes out of scope.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` to a file called `name` (UTF-8) inside the directory and
    // returns the file's path.
    std::filesystem::path writeFile(std::string_view name, std::span<const std::uint8_t> bytes) const;

private:
    std::filesystem::path path_;
};

} // namespace dravik::test
