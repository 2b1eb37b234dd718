/*
 * Writes log lines with local time, program name, process and thread id to a replaceable sink, or
 * to stderr when none is set. One mutex covers both the sink and the writing, so lines from
 * several threads do not mix.
 */
#include <Platform/SystemLog.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[40];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    // Continues right after the 19 characters of date and time; ".%03lld" pads 7 ms to ".007".
    std::snprintf(buffer + length, sizeof buffer - length, ".%03lld", static_cast<long long>(millis));
    return buffer;
}

} // namespace

void systemLog(std::string_view message) {
    const std::string line = timestamp() + ' ' + program_invocation_short_name + '[' + std::to_string(::getpid()) + ':' +
                             std::to_string(::syscall(SYS_gettid)) + "] " + std::string(message);
    std::lock_guard lock(sinkMutex());
    if (currentSink()) {
        // Runs with the mutex held, so a sink must not call systemLog() or setSystemLogSink()
        // itself: the lock is not recursive.
        currentSink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
}

// Returns the former sink so the caller can restore it; an empty one brings back stderr. The lock
// ensures that no systemLog() call is still inside the old sink on return.
LogSink setSystemLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

} // namespace platform
