#include <Platform/detail/FileReading.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::detail {

std::optional<std::vector<std::uint8_t>> readRegularFile(const std::filesystem::path& path) {
    if (path.native().find('\0') != std::string::npos) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::vector<std::uint8_t> data;
        data.reserve(static_cast<std::size_t>(info.st_size));
        std::uint8_t buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            if (got == 0) {
                bytes = std::move(data);
                break;
            }
            data.insert(data.end(), buffer, buffer + got);
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace platform::detail
