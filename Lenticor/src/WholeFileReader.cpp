/*
 * Reads a regular file into memory: the path is checked, the file opened, its size held against
 * the limit, and a buffer of exactly that size filled. Each failure returns early with a phrase in
 * `problem` and leaves `bytes` unset, so partial content is not handed out.
 */
#include "WholeFileReader.h"

#include <Common/RegularFileInput.h>

#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace lenticor::detail {

namespace {

WholeFile failed(std::string problem) {
    WholeFile file;
    file.problem = std::move(problem);
    return file;
}

std::string typeProblem(mode_t type) {
    switch (type) {
    case S_IFDIR: return "is a directory";
    case S_IFIFO: return "is a FIFO, not a regular file";
    case S_IFCHR:
    case S_IFBLK: return "is a device, not a regular file";
    default: return "is not a regular file";
    }
}

} // namespace

WholeFile readWholeRegularFile(const std::string& path, std::uint64_t largest) {
    // A NUL inside the path would end it early at `c_str()`, naming a different file.
    if (path.empty() || path.find('\0') != std::string::npos) return failed("is no usable path");
    common::RegularFileInput input = common::openRegularFileForReading(path);
    if (!input.opened()) {
        if (input.errorNumber == ENOENT) {
            // A dangling link also gives ENOENT; `lstat` looks at the link itself, and `missing`
            // stays false for it.
            struct stat link {};
            if (::lstat(path.c_str(), &link) == 0) return failed("is a symbolic link that leads nowhere");
            WholeFile none = failed("does not exist");
            none.missing = true;
            return none;
        }
        if (input.errorNumber != 0)
            return failed("cannot be read: " + std::system_category().message(input.errorNumber));
        return failed(typeProblem(input.type));
    }
    // The shift rounds down: a limit of 1572864 bytes is reported as 1 MiB.
    if (input.size > largest)
        return failed("is larger than " + std::to_string(largest >> 20) + " MiB (" + std::to_string(input.size) +
                      " bytes)");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(input.size));
    std::size_t filled = 0;
    // `read` may deliver less than asked, so it continues at `filled`. An empty file skips the
    // loop and yields an empty, but set, vector.
    while (filled < bytes.size()) {
        const ssize_t got = ::read(input.descriptor.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failed("cannot be read: " + std::system_category().message(errno));
        if (got == 0) return failed("shrank while it was read");
        filled += static_cast<std::size_t>(got);
    }
    WholeFile file;
    file.bytes = std::move(bytes);
    return file;
}

} // namespace lenticor::detail
