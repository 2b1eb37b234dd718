#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace lenticor::detail {

// Reads little-endian values from a file through C stdio. Every value starts
// as zero and a short read is not an error, so whatever lies past the end of
// the file (or past a failed seek) reads as zero bytes.
class StdioReader {
public:
    // Opens `path` for binary reading. Not open when the path is absent, empty
    // or holds a NUL byte, or names anything but a readable regular file.
    explicit StdioReader(const std::optional<std::string>& path);

    bool isOpen() const { return file_ != nullptr; }
    // The size the file had when it was opened.
    std::uint64_t fileSize() const { return fileSize_; }

    std::uint16_t readU16();
    std::uint32_t readU32();
    std::int32_t readI32();
    float readF32();
    // The next `length` bytes into `bytes`; those past the end are left as
    // they were, so callers pass zeroed memory.
    void read(unsigned char* bytes, std::size_t length);

    void seek(std::uint32_t offset);

    // True after a short read or a failed seek: every value reads as zero
    // until the next successful seek.
    bool exhausted() const { return exhausted_; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const noexcept { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::uint64_t fileSize_ = 0;
    // Set by a short read or a failed seek: later reads give zeros until a
    // successful seek.
    bool exhausted_ = false;
};

} // namespace lenticor::detail
