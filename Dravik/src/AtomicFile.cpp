/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target, so a
 * reader of the path finds either the old content or the new. The constructor creates the
 * temporary, write() appends to it and commit() closes and renames it. A non-empty temporaryPath_
 * marks a file still to be committed or removed; the destructor unlinks it on every early exit.
 */
#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravik::detail {

namespace {

// Appending to the full target path keeps the temporary in the same directory, which rename()
// needs to stay within one file system. Process id, counter and random number keep names apart
// between processes and threads.
std::string temporaryName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 generator{std::random_device{}()};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u-%08x", static_cast<int>(::getpid()), counter++,
                  static_cast<unsigned>(generator()));
    return target + suffix;
}

} // namespace

AtomicReplacement::AtomicReplacement(std::string target) : target_(std::move(target)) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string candidate = temporaryName(target_);
        // 0666 so that the file gets the caller's usual permissions through the umask.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            descriptor_ = fd;
            temporaryPath_ = std::move(candidate);
            return;
        }
        // Only a name collision is worth another try; other errors leave the object invalid.
        if (errno != EEXIST) return;
    }
}

AtomicReplacement::~AtomicReplacement() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

bool AtomicReplacement::write(const void* bytes, std::size_t length) {
    if (descriptor_ < 0) return false;
    const auto* next = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t written = ::write(descriptor_, next, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write() may accept fewer bytes than asked, so the loop carries on from there.
        next += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicReplacement::commit(bool flushToDisk) {
    if (temporaryPath_.empty()) return false;
    bool complete = true;
    if (flushToDisk) {
        // The content may also have been written by someone else through the path.
        const int fd = descriptor_ >= 0 ? descriptor_ : ::open(temporaryPath_.c_str(), O_RDONLY | O_CLOEXEC);
        complete = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0 && fd != descriptor_) ::close(fd);
    }
    if (descriptor_ >= 0) {
        // The close comes first in the condition so that it runs even after a failed fsync().
        complete = ::close(descriptor_) == 0 && complete;
        descriptor_ = -1;
    }
    if (!complete || ::rename(temporaryPath_.c_str(), target_.c_str()) != 0) return false;
    // Disarms the destructor's unlink and makes a second commit() return false.
    temporaryPath_.clear();
    return true;
}

bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t length, bool flushToDisk) {
    AtomicReplacement file(path);
    return file.valid() && file.write(bytes, length) && file.commit(flushToDisk);
}

std::string removingPathExtension(const std::string& path) {
    const std::size_t nameStart = path.find_last_of('/') + 1;  // 0 when there is no slash
    // This dot may lie in a directory name: in /a.b/x it is at 2, before nameStart 5, so the path
    // comes back whole.
    const std::size_t dot = path.find_last_of('.');
    // A leading dot names a hidden file, a trailing one leaves no extension to remove.
    if (dot == std::string::npos || dot <= nameStart || dot + 1 == path.size()) return path;
    return path.substr(0, dot);
}

} // namespace dravik::detail
