#include <Platform/FileManager.h>

#include <Common/AtomicFile.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool failWith(Error* error, int code, const std::string& what) {
    if (error) *error = Error{"posix", code, what + ": " + std::strerror(code)};
    return false;
}

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::filesystem::path> dataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg);
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || *home != '/') return std::nullopt;
    return std::filesystem::path(home) / ".local" / "share";
}

bool copyBytes(int from, common::AtomicFile& to, Error* error, const std::string& what) {
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return failWith(error, errno, "cannot read " + what);
        }
        if (!to.write({buffer.data(), static_cast<std::size_t>(got)}))
            return failWith(error, to.errorNumber(), "cannot write the copy of " + what);
    }
}

} // namespace

FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

std::optional<URL> FileManager::containerURLForSecurityApplicationGroupIdentifier(std::string_view group) const {
    if (!isPlainName(group)) return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        if (auto found = containers_.find(group); found != containers_.end())
            return URL::fileURLWithPath(found->second.string());
    }
    const auto home = dataHome();
    if (!home) return std::nullopt;
    return URL::fileURLWithPath((*home / "app-groups" / std::string(group)).string());
}

void FileManager::setContainerDirectory(std::string_view group, std::filesystem::path directory) {
    std::lock_guard lock(mutex_);
    containers_.insert_or_assign(std::string(group), std::move(directory));
}

bool FileManager::fileExistsAtPath(const std::string& path) const {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, Error* error) const {
    if (path.empty()) return failWith(error, ENOENT, "cannot create a directory without a path");
    if (!withIntermediateDirectories) {
        if (::mkdir(path.c_str(), 0777) != 0) return failWith(error, errno, "cannot create " + path);
        return true;
    }
    std::error_code code;
    std::filesystem::create_directories(path, code);
    if (code) return failWith(error, code.value(), "cannot create " + path);
    if (!std::filesystem::is_directory(path, code)) return failWith(error, ENOTDIR, "cannot create " + path);
    return true;
}

bool FileManager::copyItemAtURL(const URL& source, const URL& destination, Error* error) const {
    if (!source.isFileURL() || !destination.isFileURL())
        return failWith(error, EINVAL, "only files can be copied");
    const std::string from = source.path();
    const std::filesystem::path to = destination.path();
    // An escaped NUL would cut the path short at the system call.
    if (from.find('\0') != std::string::npos || to.string().find('\0') != std::string::npos)
        return failWith(error, EINVAL, "a path holds a NUL character");
    if (to.filename().empty() || to.filename() == "." || to.filename() == "..")
        return failWith(error, EINVAL, "no name to copy to in " + to.string());

    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return failWith(error, errno, "cannot open " + from);
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) return failWith(error, errno, "cannot examine " + from);
    if (!S_ISREG(info.st_mode)) return failWith(error, EISDIR, from + " is not a regular file");

    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) return failWith(error, EEXIST, "cannot copy to " + to.string());

    // The copy is written under a hidden temporary name and moved into place
    // only when complete, without replacing anything that appeared meanwhile.
    common::AtomicFile copy(to.string(), {.replaceExisting = false, .permissions = info.st_mode & 0777});
    if (!copy.valid()) return failWith(error, copy.errorNumber(), "cannot create a file beside " + to.string());
    if (!copyBytes(in.get(), copy, error, from)) return false;
    if (!copy.commit()) return failWith(error, copy.errorNumber(), "cannot copy to " + to.string());
    return true;
}

} // namespace platform
