#include "WholeFile.h"

#include <Common/InputFile.h>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lenticor::import {

namespace {

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

std::string systemMessage(int errorNumber) { return std::system_category().message(errorNumber); }

} // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::string& text) {
    text.clear();
    if (auto problem = common::inputFileProblem(file.string())) return problem;
    // The check above and the open below may see different files; the
    // descriptor's own type decides.
    const Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (descriptor.get() < 0) return systemMessage(errno);
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) return systemMessage(errno);
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    if (status.st_size > 0) text.reserve(static_cast<std::size_t>(status.st_size));

    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(descriptor.get(), buffer, sizeof buffer);
        if (got == 0) return std::nullopt;
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            text.clear();
            return systemMessage(error);
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace lenticor::import
