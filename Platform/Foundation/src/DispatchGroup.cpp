/*
 * Counts outstanding pieces of work and posts the registered blocks to their queues once the count
 * falls to zero.
 */
#include <Platform/DispatchQueue.h>

#include <utility>
#include <vector>

namespace platform {

struct DispatchGroup::State {
    std::mutex mutex;
    std::size_t pending = 0;
    std::vector<std::pair<MainQueue*, std::function<void()>>> waiting;
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() {
    std::lock_guard lock(state_->mutex);
    ++state_->pending;
}

void DispatchGroup::leave() {
    std::vector<std::pair<MainQueue*, std::function<void()>>> ready;
    {
        std::lock_guard lock(state_->mutex);
        // A leave() without a matching enter() is ignored; the unsigned count would wrap
        // otherwise.
        if (state_->pending == 0) return;
        // Swapping empties the list, so a block is posted once, and posting happens after the
        // group's lock is released.
        if (--state_->pending == 0) ready.swap(state_->waiting);
    }
    for (auto& [queue, block] : ready) queue->async(std::move(block));
}

void DispatchGroup::notify(MainQueue& queue, std::function<void()> block) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->pending > 0) {
            // The queue is held by address and must outlive the wait.
            state_->waiting.emplace_back(&queue, std::move(block));
            return;
        }
    }
    queue.async(std::move(block));
}

} // namespace platform
