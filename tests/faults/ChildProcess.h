#pragma once

// Runs a piece of a test in a forked child, so that it can be killed, limited
// or stripped of privileges without touching the test process itself.

#include <cstdint>
#include <functional>

#include <sys/types.h>

namespace dravik::faults {

// How a child ended: its exit status, or 128 plus the signal that ended it.
int waitForChild(pid_t child);

// Runs `body` in a child and returns how the child ended; the child exits with
// 0 when `body` returns true, 1 otherwise.
int runInChild(const std::function<bool()>& body);

// As runInChild, with files limited to `maxBytes` (RLIMIT_FSIZE) as a full
// disk would limit them: writes beyond it fail with EFBIG instead of raising
// SIGXFSZ.
int runWithFileSizeLimit(std::uint64_t maxBytes, const std::function<bool()>& body);

// As runInChild, as the unprivileged user "nobody" when the tests run as root,
// so that permission bits apply; otherwise as the current user.
int runUnprivileged(const std::function<bool()>& body);

} // namespace dravik::faults
