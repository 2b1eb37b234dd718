#pragma once

namespace dravik::cli {

// The exit statuses every dravik command shares.
enum ExitStatus : int {
    kSucceeded = 0,
    kFailed = 1,        // a file could not be read, described or written
    kBadArguments = 2,  // the command line itself is wrong: nothing was tried
};

} // namespace dravik::cli
