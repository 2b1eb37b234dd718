/*
 * Opens a path for reading and hands back a descriptor only if it is a regular file. The type is
 * taken from the opened descriptor, not from the path, so it describes the very file that will be
 * read. The descriptor wrapper closes on every early return and gives up ownership only by move or
 * release.
 */
#include <Common/RegularFileInput.h>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1, so its destructor closes nothing.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int FileDescriptor::release() { return std::exchange(fd_, -1); }

RegularFileInput openRegularFileForReading(const std::string& path) {
    RegularFileInput input;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        input.errorNumber = errno;
        return input;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        input.errorNumber = errno;
        return input;
    }
    input.type = status.st_mode & S_IFMT;
    // The caller gets the type but no descriptor; errorNumber is not set on this path.
    if (!S_ISREG(status.st_mode)) return input;
    // The flag only guarded the open; reads of a regular file never wait anyway.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    input.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    input.descriptor = std::move(fd);
    return input;
}

} // namespace common
