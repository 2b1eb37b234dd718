#pragma once

// Runs a piece of a test in a forked child, so that it can be killed, limited
// or stripped of privileges without touching the test process itself.

#include <cstdint>
#include <filesystem>
#include <functional>

#include <sys/types.h>

namespace tests::helpers {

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

// Lets other users into `directory` and read what it lists, so that a child
// run by runUnprivileged reaches the files a test put there.
void openToOtherUsers(const std::filesystem::path& directory);

// Checks made in a child process, where test assertions cannot report: each
// failed one is printed, and the child's exit status says whether all held.
class ChildChecks {
public:
    void expect(bool holds, const char* what);
    bool passed() const { return passed_; }

private:
    bool passed_ = true;
};

} // namespace tests::helpers
