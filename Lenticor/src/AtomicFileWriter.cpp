#include "AtomicFileWriter.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lenticor::detail {

namespace {

std::string describe(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::system_category().message(error);
}

// Directory part of `path` ("." for a bare name) and the name within it.
void splitPath(const std::string& path, std::string& directory, std::string& name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        directory = ".";
        name = path;
    } else {
        directory = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// A name no other writer uses at the same moment: process, a per-process
// counter and the clock. O_EXCL settles any collision that remains.
std::string temporaryName(const std::string& directory, const std::string& name) {
    static std::atomic<unsigned long> counter{0};
    // Keep the whole name within the usual 255-byte limit of one component.
    const std::string stem = name.substr(0, 160);
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[96];
    std::snprintf(suffix, sizeof suffix, ".%ld.%lu.%llx.tmp", static_cast<long>(getpid()),
                  counter.fetch_add(1, std::memory_order_relaxed), static_cast<unsigned long long>(ticks));
    return (directory == "/" ? "/" : directory + "/") + "." + stem + suffix;
}

// A temporary file that removes itself unless committed.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }

    bool create(const std::string& directory, const std::string& name) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = temporaryName(directory, name);
            fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                path_ = std::move(candidate);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    bool writeAll(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const std::size_t chunk = bytes.size() < (1u << 30) ? bytes.size() : (1u << 30);
            const ssize_t written = ::write(fd_, bytes.data(), chunk);
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return true;
    }

    // Gives the file the permission bits of the file it replaces, if any.
    void copyModeFrom(const std::string& target) {
        struct stat status {};
        if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            (void)::fchmod(fd_, status.st_mode & 07777);
    }

    bool sync() { return ::fsync(fd_) == 0; }

    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

    bool renameTo(const std::string& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) return false;
        path_.clear();
        return true;
    }

private:
    int fd_ = -1;
    std::string path_;
};

// Makes the rename itself durable; the data is already safe without it.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

bool replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    std::string directory;
    std::string name;
    splitPath(path, directory, name);

    TemporaryFile temporary;
    if (!temporary.create(directory, name)) {
        error = describe("cannot create a temporary file in", directory, errno);
        return false;
    }
    temporary.copyModeFrom(path);
    if (!temporary.writeAll(bytes) || !temporary.sync() || !temporary.close()) {
        error = describe("cannot write", path, errno);
        return false;
    }
    if (!temporary.renameTo(path)) {
        error = describe("cannot replace", path, errno);
        return false;
    }
    syncDirectory(directory);
    return true;
}

} // namespace lenticor::detail
