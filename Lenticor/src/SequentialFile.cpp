/*
 * Fills requests of exact length from a regular file, in file order, over a POSIX descriptor that
 * the object owns. The constructor leaves either an open descriptor or a reason in problem_;
 * read() then drains the buffer and refills it through readSome until the request is met or
 * failure_ is set.
 */
#include "SequentialFile.h"

#include <Common/RegularFileInput.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace lenticor::detail {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

std::string systemMessage(int errorNumber) { return std::system_category().message(errorNumber); }

} // namespace

SequentialFile::SequentialFile(const std::string& path) {
    common::RegularFileInput input = common::openRegularFileForReading(path);
    if (input.opened()) {
        size_ = input.size;
        // Released from the input so that only the destructor closes it.
        descriptor_ = input.descriptor.release();
    } else if (input.errorNumber == ENOENT || input.errorNumber == ENOTDIR) {
        problem_ = "no such file";
    } else if (input.errorNumber != 0) {
        problem_ = systemMessage(input.errorNumber);
    } else {
        // No error number and still not opened: the path was refused for its type.
        problem_ = S_ISDIR(input.type) ? "is a directory" : "not a regular file";
    }
}

SequentialFile::~SequentialFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

long SequentialFile::readSome(std::span<std::uint8_t> bytes) {
    for (;;) {
        const ssize_t got = ::read(descriptor_, bytes.data(), bytes.size());
        if (got >= 0) return static_cast<long>(got);
        // A signal that interrupts the call before any data arrives is no failure, so the read is
        // tried again.
        if (errno != EINTR) {
            failure_ = "cannot be read: " + systemMessage(errno);
            return -1;
        }
    }
}

bool SequentialFile::read(std::span<std::uint8_t> bytes) {
    if (descriptor_ < 0) {
        failure_ = problem_.value_or("cannot be read");
        return false;
    }
    // The system may give less than was asked, so the span shrinks until nothing is owed. After a
    // failure its front may already be overwritten.
    while (!bytes.empty()) {
        if (bufferAt_ < bufferEnd_) {
            const std::size_t taken = std::min(bytes.size(), bufferEnd_ - bufferAt_);
            std::memcpy(bytes.data(), buffer_.data() + bufferAt_, taken);
            bufferAt_ += taken;
            bytes = bytes.subspan(taken);
            continue;
        }
        // Large reads go straight to their destination; small ones through the buffer.
        const bool direct = bytes.size() >= kBufferSize;
        // Reached only with the buffer drained, so a direct read cannot skip buffered bytes. If a
        // 70000-byte request gets 65536 directly, the other 4464 go through the buffer.
        if (!direct && buffer_.empty()) buffer_.resize(kBufferSize);
        const long got = readSome(direct ? bytes : std::span<std::uint8_t>(buffer_));
        if (got < 0) return false;
        // End of file with bytes still owed; an empty request never gets here.
        if (got == 0) {
            failure_ = "ended before the size it had when it was opened: it changed while it was read";
            return false;
        }
        if (direct) {
            bytes = bytes.subspan(static_cast<std::size_t>(got));
        } else {
            bufferAt_ = 0;
            bufferEnd_ = static_cast<std::size_t>(got);
        }
    }
    return true;
}

} // namespace lenticor::detail
