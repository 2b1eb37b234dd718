#include <Common/AtomicFile.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

// Names are random enough that a clash means someone else's file: O_EXCL
// refuses it and another name is tried, up to this many.
constexpr int kCreationAttempts = 100;
// Keeps the temporary name within the usual 255-byte limit of one component.
constexpr std::size_t kLongestNameStem = 160;
// One write() call moves at most this much; Linux stops short of 2 GiB anyway.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

std::string reason(int errorNumber) { return std::system_category().message(errorNumber); }

// The directory part of `path` with its slash ("" for a bare name).
std::string directoryPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the target that no other writer uses at the same moment.
std::string temporaryName(const std::string& target) {
    static std::atomic<unsigned long> counter{0};
    thread_local std::mt19937 generator{std::random_device{}()};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%lu-%08x.tmp", static_cast<long>(::getpid()),
                  counter.fetch_add(1, std::memory_order_relaxed), static_cast<unsigned>(generator()));
    return directoryPrefix(target) + "." + fileName(target).substr(0, kLongestNameStem) + suffix;
}

// Makes the rename itself durable. The new content is in place whether or not
// this works, and a directory may well be writable without being readable,
// so a failure here is no failure of the write.
void syncDirectoryOf(const std::string& path) {
    std::string directory = directoryPrefix(path);
    if (directory.empty()) directory = ".";
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

AtomicFile::AtomicFile(std::string target, AtomicFileOptions options)
    : target_(std::move(target)), options_(options) {
    if (target_.empty()) {
        fail("cannot write an unnamed file", ENOENT);
        return;
    }
    if (target_.find('\0') != std::string::npos) {
        fail("cannot write a path holding a NUL character", EINVAL);
        return;
    }
    const std::string name = fileName(target_);
    if (name.empty() || name == "." || name == "..") {
        fail("cannot write " + target_, EISDIR);
        return;
    }
    for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
        std::string candidate = temporaryName(target_);
        // 0666 so that a new file gets the caller's usual permissions through the umask.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            descriptor_ = fd;
            temporaryPath_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST) break;
    }
    failWithErrno("cannot create a temporary file beside ");
}

AtomicFile::~AtomicFile() { discard(); }

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      options_(std::move(other.options_)),
      temporaryPath_(std::exchange(other.temporaryPath_, std::string())),
      descriptor_(std::exchange(other.descriptor_, -1)),
      error_(std::move(other.error_)),
      errorNumber_(other.errorNumber_) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        discard();
        target_ = std::move(other.target_);
        options_ = std::move(other.options_);
        temporaryPath_ = std::exchange(other.temporaryPath_, std::string());
        descriptor_ = std::exchange(other.descriptor_, -1);
        error_ = std::move(other.error_);
        errorNumber_ = other.errorNumber_;
    }
    return *this;
}

bool AtomicFile::write(std::span<const std::uint8_t> bytes) {
    if (!valid()) return failIfNothingFailed();
    while (!bytes.empty()) {
        const std::size_t chunk = bytes.size() < kLargestWrite ? bytes.size() : kLargestWrite;
        const ssize_t written = ::write(descriptor_, bytes.data(), chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            return failWithErrno("cannot write ");
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool AtomicFile::commit() {
    if (!valid()) {
        failIfNothingFailed();
        discard();
        return false;
    }
    if (!finishWriting() || !moveIntoPlace()) {
        discard();
        return false;
    }
    temporaryPath_.clear();
    if (options_.syncToDisk) syncDirectoryOf(target_);
    return true;
}

bool AtomicFile::fail(const std::string& what, int errorNumber) {
    errorNumber_ = errorNumber;
    error_ = what + ": " + reason(errorNumber);
    return false;
}

bool AtomicFile::failWithErrno(std::string_view action, std::string_view after) {
    const int errorNumber = errno;  // before building the text can touch it
    return fail(std::string(action) + target_ + std::string(after), errorNumber);
}

bool AtomicFile::failIfNothingFailed() {
    // Without an earlier failure the file was committed already.
    return errorNumber_ != 0 ? false : fail("cannot write " + target_ + " again", EBADF);
}

bool AtomicFile::finishWriting() {
    if (!applyPermissions()) return false;
    if (options_.syncToDisk && ::fsync(descriptor_) != 0) return failWithErrno("cannot flush ", " to disk");
    // A failed close can be the first report of a failed write (NFS, quotas).
    if (::close(std::exchange(descriptor_, -1)) != 0) return failWithErrno("cannot write ");
    return true;
}

bool AtomicFile::applyPermissions() {
    mode_t wanted = 0;
    if (options_.permissions) {
        wanted = *options_.permissions & 07777;
    } else {
        struct stat existing {};
        if (::stat(target_.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return true;
        wanted = existing.st_mode & 07777;
    }
    // Unchanged bits need no call, which some file systems refuse altogether.
    struct stat own {};
    if (::fstat(descriptor_, &own) == 0 && (own.st_mode & 07777) == wanted) return true;
    if (::fchmod(descriptor_, wanted) != 0) return failWithErrno("cannot set the permissions of ");
    return true;
}

bool AtomicFile::moveIntoPlace() {
    if (options_.replaceExisting) {
        if (::rename(temporaryPath_.c_str(), target_.c_str()) != 0) return failWithErrno("cannot replace ");
        return true;
    }
    if (::renameat2(AT_FDCWD, temporaryPath_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return failWithErrno("cannot create ");
    // A file system without no-replace renames: a hard link fails just as
    // surely when the name is taken.
    if (::link(temporaryPath_.c_str(), target_.c_str()) != 0) return failWithErrno("cannot create ");
    ::unlink(temporaryPath_.c_str());
    return true;
}

void AtomicFile::discard() {
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    if (!temporaryPath_.empty()) ::unlink(std::exchange(temporaryPath_, std::string()).c_str());
}

bool replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error,
                           const AtomicFileOptions& options) {
    AtomicFile file(path, options);
    if (file.write(bytes) && file.commit()) return true;
    error = file.error();
    return false;
}

} // namespace common
