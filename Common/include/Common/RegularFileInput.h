#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>

namespace common {

// A descriptor closed when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor over to the caller, who closes it.
    int release();

private:
    int fd_;
};

// A regular file opened for reading, or why it was not.
struct RegularFileInput {
    FileDescriptor descriptor;
    // The errno of the open or fstat that failed; 0 when something was opened
    // that is no regular file (see type) or when all went well.
    int errorNumber = 0;
    // The S_IFMT bits of what was found at the path once it could be opened.
    mode_t type = 0;
    // The size the file had when it was opened.
    std::uint64_t size = 0;

    bool opened() const { return descriptor.valid(); }
};

// Opens `path` for reading without ever waiting: the open itself does not
// block (a FIFO without a writer would), and the descriptor is kept only when
// it names a regular file, so that a FIFO, device or directory that took the
// name is refused. Reads of the descriptor block as usual.
RegularFileInput openRegularFileForReading(const std::string& path);

} // namespace common
