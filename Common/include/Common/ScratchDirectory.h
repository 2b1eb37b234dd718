#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// A new, empty directory that is removed with everything in it when the object
// goes out of scope: the scratch space of tests, benchmarks and fuzz targets.
// Never used by what ships, so failing to create it throws std::system_error.
class ScratchDirectory {
public:
    // A directory named `<prefix>-XXXXXX` under `base` (the system's temporary
    // directory when empty).
    explicit ScratchDirectory(std::string_view prefix = "dravik-test", const std::filesystem::path& base = {});
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` to a file called `name` (UTF-8) inside the directory and
    // returns the file's path; throws when the file cannot be written whole.
    std::filesystem::path writeFile(std::string_view name, std::span<const std::uint8_t> bytes) const;

    // The names of the entries directly inside, sorted: what a test compares to
    // show that no temporary file was left behind.
    std::vector<std::string> fileNames() const;

private:
    std::filesystem::path path_;
};

// A base for scratch directories whose writes and flushes cost next to nothing:
// /dev/shm (tmpfs) when it is there and writable, else the system's temporary
// directory.
std::filesystem::path inMemoryScratchBase();

} // namespace common
