/*
 * Runs posted blocks in order on whichever thread calls runUntil() or drain(), and remembers that
 * thread as the main one.
 */
#include <Platform/DispatchQueue.h>

namespace platform {

MainQueue& MainQueue::main() {
    static MainQueue queue;
    return queue;
}

void MainQueue::async(std::function<void()> block) {
    {
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    }
    posted_.notify_all();
}

// Needs the lock held and returns with it held. It is released around the block so that the block
// can post more work.
bool MainQueue::runOne(std::unique_lock<std::mutex>& lock) {
    if (blocks_.empty()) return false;
    std::function<void()> block = std::move(blocks_.front());
    blocks_.pop_front();
    lock.unlock();
    block();
    block = nullptr;  // what the block captured is released outside the lock too
    lock.lock();
    return true;
}

bool MainQueue::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    mainThread_ = std::this_thread::get_id();
    for (;;) {
        // The condition runs unlocked too, so it may use the queue.
        lock.unlock();
        const bool finished = done();
        lock.lock();
        if (finished) return true;
        if (runOne(lock)) continue;
        // The deadline matters just while the queue is empty; blocks already waiting still run
        // after it. A change made without posting a block is noticed by the last check below.
        if (posted_.wait_until(lock, deadline, [this] { return !blocks_.empty(); })) continue;
        lock.unlock();
        const bool finishedLate = done();
        lock.lock();
        return finishedLate;
    }
}

void MainQueue::drain() {
    std::unique_lock lock(mutex_);
    mainThread_ = std::this_thread::get_id();
    while (runOne(lock)) {
    }
}

bool MainQueue::isMainThread() const {
    std::lock_guard lock(mutex_);
    return mainThread_ == std::this_thread::get_id();
}

} // namespace platform
