/*
 * Answers questions about paths, creates directories, maps group names to container directories
 * and copies regular files. A copy checks both URLs and the destination name, opens the source,
 * streams it into an atomic file and commits that at the end; the observer then hears of success
 * or failure. Failures come back as false plus an optional error record. The mutex guards the
 * container map and the observer, and is not held during file work.
 */
#include <Platform/FileManager.h>

#include <Common/AtomicFile.h>

#include <Platform/detail/FileReading.h>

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

bool failWith(Error* error, int code, const std::string& what) {
    if (error) *error = Error{"posix", code, what + ": " + std::strerror(code)};
    return false;
}

// The writer's own line already names the path and the reason.
bool failWithText(Error* error, int code, const std::string& text) {
    if (error) *error = Error{"posix", code, text};
    return false;
}

// Group names become a single path component, so separators, "." and ".." are refused to keep the
// result directly inside "app-groups".
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Relative values are ignored. An absolute XDG_DATA_HOME is used as it is; otherwise
// ".local/share" is added to HOME, or to the password entry's directory when HOME is unusable.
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
            // Saved at once, since building the message may change errno.
            const int failure = errno;
            if (failure == EINTR) continue;
            return failWith(error, failure, "cannot read " + what);
        }
        // A read may return less than the buffer holds, so just the bytes received are passed on.
        if (!to.write({buffer.data(), static_cast<std::size_t>(got)})) return failWithText(error, to.errorNumber(), to.error());
    }
}

} // namespace

FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

// A directory set by setContainerDirectory() wins over the default location. The URL is computed
// without checking that the directory exists or creating it.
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

// Follows symbolic links, so a link whose target is missing counts as absent.
bool FileManager::fileExistsAtPath(const std::string& path) const {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// Without intermediate directories, an existing directory is an error (EEXIST from mkdir); with
// them it counts as success.
bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, Error* error) const {
    if (path.empty()) return failWith(error, ENOENT, "cannot create a directory without a path");
    if (!withIntermediateDirectories) {
        if (::mkdir(path.c_str(), 0777) != 0) return failWith(error, errno, "cannot create " + path);
        return true;
    }
    std::error_code code;
    std::filesystem::create_directories(path, code);
    if (code) return failWith(error, code.value(), "cannot create " + path);
    // Confirms that a directory really stands there, as a missing error code alone does not say
    // so.
    if (!std::filesystem::is_directory(path, code)) return failWith(error, ENOTDIR, "cannot create " + path);
    return true;
}

bool FileManager::copyItemAtURL(const URL& source, const URL& destination, Error* error) const {
    // Collected locally so the observer gets the reason even when the caller passed no error
    // pointer.
    Error failure;
    const bool copied = copyRegularFile(source, destination, &failure);
    if (!copied && error) *error = failure;
    CopyObserver observer;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called after it is released, so an observer may call back into
        // this manager without a deadlock.
        observer = copyObserver_;
    }
    if (observer) observer(source, destination, copied ? std::nullopt : std::optional<Error>(failure));
    return copied;
}

void FileManager::setCopyObserver(CopyObserver observer) {
    std::lock_guard lock(mutex_);
    copyObserver_ = std::move(observer);
}

bool FileManager::copyRegularFile(const URL& source, const URL& destination, Error* error) const {
    if (!source.isFileURL() || !destination.isFileURL())
        return failWith(error, EINVAL, "only files can be copied");
    const std::string from = source.path();
    const std::filesystem::path to = destination.path();
    // An escaped NUL would cut the path short at the system call.
    if (from.find('\0') != std::string::npos || to.string().find('\0') != std::string::npos)
        return failWith(error, EINVAL, "a path holds a NUL character");
    // A path ending in a slash has an empty filename: "/a/b/" is refused, "/a/b" is accepted.
    if (to.filename().empty() || to.filename() == "." || to.filename() == "..")
        return failWith(error, EINVAL, "no name to copy to in " + to.string());

    struct stat existing {};
    // lstat does not follow links, so even a dangling link at the destination counts as existing.
    if (::lstat(to.c_str(), &existing) == 0) return failWith(error, EEXIST, "cannot copy to " + to.string());
    // A name too long, a file where a directory should be, a directory that
    // cannot be searched: no copy can be made there.
    if (const int lookup = errno; lookup != ENOENT) return failWith(error, lookup, "cannot copy to " + to.string());

    const detail::OpenedFile in = detail::openRegularFile(from);
    if (!in.descriptor.valid()) {
        if (error) *error = Error{"posix", in.code, "cannot copy " + from + ": " + in.reason};
        return false;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the permissions belong to the very file being
    // copied.
    if (::fstat(in.descriptor.get(), &info) != 0) {
        const int failure = errno;
        return failWith(error, failure, "cannot examine " + from);
    }

    // The copy is written under a hidden temporary name and moved into place
    // only when complete, without replacing anything that appeared meanwhile.
    common::AtomicFile copy(to.string(), {.replaceExisting = false, .permissions = info.st_mode & 0777});
    if (!copy.valid()) return failWithText(error, copy.errorNumber(), copy.error());
    // Returning here skips commit(), so a partly written copy is not put in place.
    if (!copyBytes(in.descriptor.get(), copy, error, from)) return false;
    if (!copy.commit()) return failWithText(error, copy.errorNumber(), copy.error());
    return true;
}

} // namespace platform
