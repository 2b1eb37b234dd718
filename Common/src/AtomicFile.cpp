#include <Common/AtomicFile.h>

#include "LinkChain.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

using detail::directoryPrefix;
using detail::lastComponent;

// Names are random enough that a clash means someone else's file: O_EXCL
// refuses it and another name is tried, up to this many.
constexpr int kCreationAttempts = 100;
// Bytes of the target's name the temporary name starts with, so that a
// leftover says whose it was. Short, so that a target whose name is at the
// 255-byte limit of a component still gets a temporary file.
constexpr std::size_t kNameHintBytes = 16;
// One write() call moves at most this much; Linux stops short of 2 GiB anyway.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;
// Bytes read at a time when an adopted file is copied.
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

std::string reason(int errorNumber) { return std::system_category().message(errorNumber); }

// At most `limit` bytes of `name`, cut before a UTF-8 continuation byte
// rather than inside a character.
std::string leadingBytes(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t length = limit;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    return name.substr(0, length);
}

// A hidden name of at most 39 bytes in the directory of `besideOf` that no
// other writer uses at the same moment.
std::string temporaryName(const std::string& besideOf) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%016" PRIx64 ".tmp", static_cast<std::uint64_t>(generator()));
    return directoryPrefix(besideOf) + "." + leadingBytes(lastComponent(besideOf), kNameHintBytes) + suffix;
}

// What open(O_TMPFILE) says when the file system (or kernel) cannot make
// unnamed files; a named temporary file is used there instead.
bool unnamedFilesUnsupported(int errorNumber) {
    return errorNumber == EOPNOTSUPP || errorNumber == EISDIR || errorNumber == EINVAL;
}

// Holds off the signals that end a program at a user's request for the life
// of the object, in the calling thread: they are delivered once it ends. No
// handler is installed; the host's dispositions stay as they are.
class HeldTerminationSignals {
public:
    HeldTerminationSignals() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        active_ = ::pthread_sigmask(SIG_BLOCK, &held, &previous_) == 0;
    }
    ~HeldTerminationSignals() {
        if (active_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    HeldTerminationSignals(const HeldTerminationSignals&) = delete;
    HeldTerminationSignals& operator=(const HeldTerminationSignals&) = delete;

private:
    sigset_t previous_{};
    bool active_ = false;
};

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

// The kind of a file that is neither replaced nor written through.
const char* kindOfUnwritable(mode_t type) {
    switch (type) {
    case S_IFDIR: return "it is a directory";
    case S_IFSOCK: return "it is a socket";
    case S_IFBLK: return "it is a block device";
    default: return "it is not a regular file";
    }
}

int errorNumberOfUnwritable(mode_t type) {
    switch (type) {
    case S_IFDIR: return EISDIR;
    case S_IFSOCK: return ENXIO;  // what open() says of a socket
    default: return EINVAL;
    }
}

} // namespace

AtomicFile::AtomicFile(std::string target, AtomicFileOptions options)
    : target_(std::move(target)), destination_(target_), options_(options) {
    if (target_.empty()) {
        fail("cannot write an unnamed file", ENOENT);
        return;
    }
    if (target_.find('\0') != std::string::npos) {
        fail("cannot write a path holding a NUL character", EINVAL);
        return;
    }
    const std::string name = lastComponent(target_);
    if (name.empty() || name == "." || name == "..") {
        fail("cannot write " + target_, EISDIR);
        return;
    }
    // Without replacing, any existing name is refused by the rename itself.
    if (!options_.replaceExisting) {
        openForReplacement(target_);
        return;
    }

    const detail::LinkChainEnd end = detail::followLinkChain(target_);
    if (end.errorNumber != 0) {
        errno = end.errorNumber;
        failWithErrno("cannot write ");
        return;
    }
    if (!end.exists) {
        if (end.links > 0) {
            failBecause("cannot write " + target_, ENOENT,
                        "it is a symbolic link to " + end.path + ", which does not exist");
            return;
        }
        openForReplacement(target_);
        return;
    }
    destination_ = end.path;
    switch (end.type) {
    case S_IFREG:
        openForReplacement(destination_);
        return;
    case S_IFCHR:
    case S_IFIFO:
        if (options_.writeThroughDevices) {
            openForWritingThrough(end.type == S_IFIFO);
            return;
        }
        failBecause("cannot write " + target_, EINVAL,
                    end.type == S_IFIFO ? "it is a FIFO, not a regular file" : "it is a character device, not a regular file");
        return;
    default:
        failBecause("cannot write " + target_, errorNumberOfUnwritable(end.type), kindOfUnwritable(end.type));
        return;
    }
}

void AtomicFile::openForReplacement(const std::string& besideOf) {
    if (openUnnamed(besideOf)) return;
    for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
        std::string candidate = temporaryName(besideOf);
        // 0666 so that a new file gets the caller's usual permissions through the umask.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            descriptor_ = fd;
            temporaryPath_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST) break;
    }
    failWithErrno("cannot write ");
}

// True when done: the unnamed file is open, or creating it failed for a
// reason a named file would fail for too.
bool AtomicFile::openUnnamed(const std::string& besideOf) {
    std::string directory = directoryPrefix(besideOf);
    if (directory.empty()) directory = ".";
    // 0666 so that a new file gets the caller's usual permissions through the umask.
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (unnamedFilesUnsupported(errno)) return false;
        failWithErrno("cannot write ");
        return true;
    }
    // The path others open it by, and commit() names it through, needs /proc.
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    struct stat byPath {}, opened {};
    if (::stat(path, &byPath) != 0 || ::fstat(fd, &opened) != 0 || byPath.st_ino != opened.st_ino ||
        byPath.st_dev != opened.st_dev) {
        ::close(fd);
        return false;
    }
    descriptor_ = fd;
    temporaryPath_ = path;
    unnamed_ = true;
    return true;
}

void AtomicFile::openForWritingThrough(bool isFifo) {
    // Never created, truncated or replaced. Opening without blocking makes a
    // FIFO without a reader fail at once (ENXIO) instead of waiting for one,
    // and a device that waits for a carrier open at once.
    const int fd = ::open(destination_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (isFifo && errno == ENXIO) {
            failBecause("cannot write " + target_, ENXIO, "it is a FIFO no process is reading from");
            return;
        }
        failWithErrno("cannot open ", " for writing");
        return;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode))) {
        // Replaced by something else since it was looked at: writing into a
        // regular file without truncating it would leave a mix of both.
        ::close(fd);
        failBecause("cannot write " + target_, EAGAIN, "it changed while being opened");
        return;
    }
    // Writes wait for the reader as usual from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        failWithErrno("cannot open ", " for writing");
        return;
    }
    descriptor_ = fd;
    writesThrough_ = true;
}

AtomicFile::~AtomicFile() { discard(); }

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      destination_(std::move(other.destination_)),
      options_(std::move(other.options_)),
      temporaryPath_(std::exchange(other.temporaryPath_, std::string())),
      descriptor_(std::exchange(other.descriptor_, -1)),
      writesThrough_(std::exchange(other.writesThrough_, false)),
      unnamed_(std::exchange(other.unnamed_, false)),
      completed_(std::exchange(other.completed_, false)),
      error_(std::move(other.error_)),
      errorNumber_(other.errorNumber_) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        discard();
        target_ = std::move(other.target_);
        destination_ = std::move(other.destination_);
        options_ = std::move(other.options_);
        temporaryPath_ = std::exchange(other.temporaryPath_, std::string());
        descriptor_ = std::exchange(other.descriptor_, -1);
        writesThrough_ = std::exchange(other.writesThrough_, false);
        unnamed_ = std::exchange(other.unnamed_, false);
        completed_ = std::exchange(other.completed_, false);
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
            failWithErrno("cannot write ");
            discard();  // it can never be committed: give the room back at once
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool AtomicFile::adopt(const std::string& finished) {
    if (!valid()) return failIfNothingFailed();
    const int source = ::open(finished.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) {
        const int errorNumber = errno;
        return fail("cannot read " + finished, errorNumber);
    }
    struct stat from {}, into {};
    if (::fstat(source, &from) != 0 || !S_ISREG(from.st_mode)) {
        ::close(source);
        return failBecause("cannot read " + finished, EINVAL, "it is not a regular file");
    }
    if (!writesThrough_ && ::fstat(descriptor_, &into) == 0 && into.st_dev == from.st_dev) {
        // The finished file becomes the new file: a rename puts it in place.
        discard();
        descriptor_ = source;
        temporaryPath_ = finished;
        return true;
    }
    const bool copied = copyFrom(source, finished);
    ::close(source);
    if (copied) ::unlink(finished.c_str());
    return copied;
}

bool AtomicFile::copyFrom(int source, const std::string& finished) {
    std::vector<std::uint8_t> chunk(kCopyChunk);
    for (;;) {
        const ssize_t got = ::read(source, chunk.data(), chunk.size());
        if (got == 0) return true;
        if (got < 0) {
            const int errorNumber = errno;
            if (errorNumber == EINTR) continue;
            fail("cannot read " + finished, errorNumber);
            discard();
            return false;
        }
        if (!write({chunk.data(), static_cast<std::size_t>(got)})) return false;
    }
}

bool AtomicFile::complete() {
    if (completed_ && errorNumber_ == 0) return true;
    if (!valid()) {
        failIfNothingFailed();
        discard();
        return false;
    }
    // A device or FIFO is neither flushed (a pipe cannot be) nor given bits.
    const bool ok = writesThrough_ ||
                    (applyPermissions() &&
                     (!options_.syncToDisk || ::fsync(descriptor_) == 0 || failWithErrno("cannot flush ", " to disk")));
    if (!ok) {
        discard();
        return false;
    }
    if (unnamed_) {
        // Closing it would lose it: commit() names it first.
        completed_ = true;
        return true;
    }
    // A failed close can be the first report of a failed write (NFS, quotas).
    if (::close(std::exchange(descriptor_, -1)) != 0) {
        failWithErrno("cannot write ");
        discard();
        return false;
    }
    completed_ = true;
    return true;
}

bool AtomicFile::commit() {
    if (!complete()) return false;
    if (writesThrough_) {
        writesThrough_ = false;
        completed_ = false;  // once only
        return true;
    }
    if (temporaryPath_.empty()) return failIfNothingFailed();
    {
        // A signal between naming the file and moving it would leave the name.
        const HeldTerminationSignals held;
        if (!destinationStillReplaceable() || !nameUnnamedFile() || !moveIntoPlace()) {
            discard();
            return false;
        }
    }
    temporaryPath_.clear();
    completed_ = false;
    if (options_.syncToDisk) syncDirectoryOf(destination_);
    return true;
}

bool AtomicFile::fail(const std::string& what, int errorNumber) {
    return failBecause(what, errorNumber, reason(errorNumber));
}

bool AtomicFile::failBecause(const std::string& what, int errorNumber, std::string_view why) {
    errorNumber_ = errorNumber;
    error_ = what + ": " + std::string(why);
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

bool AtomicFile::applyPermissions() {
    mode_t wanted = 0;
    if (options_.permissions) {
        wanted = *options_.permissions & 07777;
    } else {
        struct stat existing {};
        if (::lstat(destination_.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return true;
        wanted = existing.st_mode & 07777;
    }
    // Unchanged bits need no call, which some file systems refuse altogether.
    struct stat own {};
    if (::fstat(descriptor_, &own) == 0 && (own.st_mode & 07777) == wanted) return true;
    if (::fchmod(descriptor_, wanted) != 0) return failWithErrno("cannot set the permissions of ");
    return true;
}

bool AtomicFile::destinationStillReplaceable() {
    // Something put there while the file was written is not ours to replace.
    if (!options_.replaceExisting) return true;  // the rename refuses any existing name
    struct stat now {};
    if (::lstat(destination_.c_str(), &now) != 0) return true;
    if (S_ISREG(now.st_mode)) return true;
    return failBecause("cannot replace " + target_, S_ISDIR(now.st_mode) ? EISDIR : EEXIST,
                       "it was replaced by something other than a regular file while being written");
}

// Gives the unnamed file a hidden name beside its destination, to be renamed
// at once; a named file has one already.
bool AtomicFile::nameUnnamedFile() {
    if (!unnamed_) return true;
    for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
        std::string name = temporaryName(destination_);
        if (::linkat(AT_FDCWD, temporaryPath_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporaryPath_ = std::move(name);
            unnamed_ = false;
            // A failed close can be the first report of a failed write (NFS, quotas).
            if (::close(std::exchange(descriptor_, -1)) != 0) return failWithErrno("cannot write ");
            return true;
        }
        if (errno != EEXIST) break;
    }
    return failWithErrno("cannot write ");
}

bool AtomicFile::moveIntoPlace() {
    if (options_.replaceExisting) {
        if (::rename(temporaryPath_.c_str(), destination_.c_str()) != 0) return failWithErrno("cannot replace ");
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
    // An unnamed file goes with its last descriptor.
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    const std::string path = std::exchange(temporaryPath_, std::string());
    if (!path.empty() && !unnamed_) ::unlink(path.c_str());
    unnamed_ = false;
    writesThrough_ = false;
    completed_ = false;
}

bool replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error,
                           const AtomicFileOptions& options) {
    AtomicFile file(path, options);
    if (file.write(bytes) && file.commit()) return true;
    error = file.error();
    return false;
}

} // namespace common
