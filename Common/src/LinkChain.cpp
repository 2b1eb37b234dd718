#include "LinkChain.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace common::detail {

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMostLinks = 40;

// The text of the link at `path`, or nothing with errno set.
bool readLink(const std::string& path, std::size_t sizeHint, std::string& text) {
    std::vector<char> buffer(sizeHint > 0 ? sizeHint + 1 : 256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);  // changed since lstat: try again larger
    }
}

} // namespace

std::string directoryPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

LinkChainEnd followLinkChain(const std::string& path) {
    LinkChainEnd end;
    end.path = path;
    for (;;) {
        struct stat info {};
        if (::lstat(end.path.c_str(), &info) != 0) {
            if (errno != ENOENT) end.errorNumber = errno;
            return end;
        }
        if (!S_ISLNK(info.st_mode)) {
            end.exists = true;
            end.type = info.st_mode & S_IFMT;
            return end;
        }
        if (end.links == kMostLinks) {
            end.errorNumber = ELOOP;
            return end;
        }
        std::string text;
        if (!readLink(end.path, static_cast<std::size_t>(info.st_size), text)) {
            end.errorNumber = errno;
            return end;
        }
        ++end.links;
        // A relative link is read from the directory that holds it.
        end.path = !text.empty() && text.front() == '/' ? text : directoryPrefix(end.path) + text;
    }
}

} // namespace common::detail
