#pragma once

#include <string>

namespace platform {

// What went wrong in a platform operation: a domain ("posix", "image", ...),
// a code within it (errno for "posix") and a sentence for people.
struct Error {
    std::string domain;
    int code = 0;
    std::string description;
};

} // namespace platform
