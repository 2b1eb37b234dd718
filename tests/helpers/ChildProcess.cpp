/*
 * Forks a child, prepares it, runs a test body there and turns the way it ended into one number.
 * The public runners differ only in the preparation step they hand to runForked, which runs in the
 * child before the body. Bodies report by their return value, for which ChildChecks collects the
 * results.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tests::helpers {

namespace {

constexpr uid_t kNobody = 65534;

// Never returns: the child must not run the rest of the test program.
[[noreturn]] void finishChild(const std::function<bool()>& body) {
    // Stays false if the body throws, so an exception ends as status 1.
    bool passed = false;
    try {
        passed = body();
    } catch (...) {
    }
    std::fflush(nullptr);
    ::_exit(passed ? 0 : 1);
}

int runForked(const std::function<void()>& prepare, const std::function<bool()>& body) {
    // Buffered output would otherwise be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        prepare();
        finishChild(body);
    }
    return waitForChild(child);
}

} // namespace

int waitForChild(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child ended by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int runInChild(const std::function<bool()>& body) {
    return runForked([] {}, body);
}

int runWithFileSizeLimit(std::uint64_t maxBytes, const std::function<bool()>& body) {
    return runForked(
        [maxBytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Lowers only the soft limit; the hard one stays as read.
            limit.rlim_cur = maxBytes;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        },
        body);
}

int runUnprivileged(const std::function<bool()>& body) {
    return runForked(
        [] {
            if (::geteuid() != 0) return;
            // The user must change last, since without root the groups can no longer be changed.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
        },
        body);
}

void openToOtherUsers(const std::filesystem::path& directory) {
    namespace fs = std::filesystem;
    fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
}

void ChildChecks::expect(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "failed in child: %s\n", what);
    passed_ = false;
}

} // namespace tests::helpers
