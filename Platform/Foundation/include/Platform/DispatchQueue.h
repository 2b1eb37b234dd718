#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// The process's main queue: blocks posted from any thread run one after the
// other on the thread that drives it. The extension's process drives it from
// its main thread with `runUntil`.
class MainQueue {
public:
    static MainQueue& main();

    void async(std::function<void()> block);

    // Runs posted blocks until `done()` holds (checked after each block and
    // before waiting) or `timeout` passes; true when `done()` held. The calling
    // thread becomes the main thread.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Runs the blocks already posted, and those they post, without waiting.
    void drain();

    // True on the thread that drives the queue (or that first drove it).
    bool isMainThread() const;

private:
    MainQueue() = default;
    bool runOne(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> blocks_;
    std::thread::id mainThread_;
};

// Counts pending work; blocks registered with `notify` are posted to the main
// queue once the count is back at zero. Copies share one counter.
class DispatchGroup {
public:
    DispatchGroup();

    void enter();
    // A `leave` without a matching `enter` is ignored.
    void leave();
    // Posts `block` to `queue` when nothing is pending (at once if nothing is now).
    void notify(MainQueue& queue, std::function<void()> block);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace platform
