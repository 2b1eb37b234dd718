/*
 * Opens and reads regular files, and explains in words why anything else is refused. The path is
 * checked first, then opened, and the outcome carries either a valid descriptor or a code with a
 * reason. Reading builds on opening and returns the whole content, or nothing on failure.
 */
#include <Platform/detail/FileReading.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::detail {
namespace {

// What a file that is not a regular one is, for the reason given.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a file of an unknown kind";
}

OpenedFile refused(int code, std::string reason) { return {FileDescriptor(), code, std::move(reason)}; }

OpenedFile refusedAs(mode_t mode) {
    if (S_ISDIR(mode)) return refused(EISDIR, "a directory, not a regular file");
    return refused(EINVAL, std::string(kindOf(mode)) + ", not a regular file");
}

OpenedFile refusedWith(int code) { return refused(code, std::system_category().message(code)); }

} // namespace

OpenedFile openRegularFile(const std::filesystem::path& path) {
    if (path.empty()) return refusedWith(ENOENT);
    // The system call would stop at the NUL and read another file.
    if (path.native().find('\0') != std::string::npos) return refused(EINVAL, "a path holding a NUL character");
    struct stat info {};
    // stat follows links, so a link to a regular file passes. Directories, FIFOs and devices are
    // refused here before any attempt to open them.
    if (::stat(path.c_str(), &info) != 0) return refusedWith(errno);
    if (!S_ISREG(info.st_mode)) return refusedAs(info.st_mode);
    common::RegularFileInput input = common::openRegularFileForReading(path.native());
    if (input.errorNumber != 0) return refusedWith(input.errorNumber);
    // No error number and no open file means the path turned out to be of another kind, although
    // stat had just seen a regular file.
    if (!input.opened()) return refusedAs(input.type);
    return {std::move(input.descriptor), 0, {}};
}

std::optional<std::vector<std::uint8_t>> readRegularFile(const std::filesystem::path& path, std::string* reason) {
    const OpenedFile file = openRegularFile(path);
    if (!file.descriptor.valid()) {
        if (reason) *reason = file.reason;
        return std::nullopt;
    }
    struct stat info {};
    std::vector<std::uint8_t> data;
    // The size is merely a hint for reserving memory. The loop reads until end of file, since a
    // file may grow or report size 0 and still have content.
    if (::fstat(file.descriptor.get(), &info) == 0 && info.st_size > 0) data.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.descriptor.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is repeated, not reported.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            if (reason) *reason = std::system_category().message(errno);
            return std::nullopt;
        }
        if (got == 0) return data;
        data.insert(data.end(), buffer, buffer + got);
    }
}

} // namespace platform::detail
