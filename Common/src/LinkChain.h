#pragma once

#include <string>

#include <sys/types.h>

namespace common::detail {

// Where a path ends once the symbolic links of its last component are
// followed, link by link, as open() would follow them.
struct LinkChainEnd {
    // The last name of the chain: the path itself when it is no link.
    std::string path;
    // Symbolic links followed to get there.
    int links = 0;
    // Whether anything is at `path`; its S_IFMT type when there is.
    bool exists = false;
    mode_t type = 0;
    // Why the chain could not be followed (ELOOP for too long a chain, or the
    // errno of lstat/readlink); 0 when it could, `exists` or not.
    int errorNumber = 0;
};

LinkChainEnd followLinkChain(const std::string& path);

// The directory part of `path` with its slash ("" for a bare name).
std::string directoryPrefix(const std::string& path);
// The last component of `path`.
std::string lastComponent(const std::string& path);

} // namespace common::detail
