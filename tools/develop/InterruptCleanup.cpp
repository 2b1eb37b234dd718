#include "InterruptCleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace develop_road {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written before `armed` is set and only read while it is, so the handler,
// on whatever thread it runs, sees a whole path.
char directoryPath[PATH_MAX];
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// Only system calls from here on: the handler may have interrupted anything.
void removeFlatDirectory(const char* path) {
    const int directory = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        alignas(dirent64) char entries[4096];
        // Removing entries while listing may hide others: list again until a
        // pass removes nothing.
        for (bool removed = true; removed && ::lseek(directory, 0, SEEK_SET) == 0;) {
            removed = false;
            ssize_t length;
            while ((length = ::getdents64(directory, entries, sizeof entries)) > 0) {
                for (ssize_t at = 0; at < length;) {
                    const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                    at += entry->d_reclen;
                    const char* name = entry->d_name;
                    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                    if (::unlinkat(directory, name, 0) == 0) removed = true;
                }
            }
        }
        ::close(directory);
    }
    ::rmdir(path);
}

extern "C" void onInterrupt(int signal) {
    if (armed.load(std::memory_order_acquire)) removeFlatDirectory(directoryPath);
    // The signal is held while its handler runs: delivered again on return,
    // it ends the program with the status a shell expects.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (const int signal : kSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

void removeOnInterrupt(const std::string& directory) {
    installHandlers();
    armed.store(false, std::memory_order_release);
    if (directory.size() >= sizeof directoryPath) return;  // cannot be named to the handler
    std::memcpy(directoryPath, directory.c_str(), directory.size() + 1);
    armed.store(true, std::memory_order_release);
}

void forgetOnInterrupt() { armed.store(false, std::memory_order_release); }

} // namespace develop_road
