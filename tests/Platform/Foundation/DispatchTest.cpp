/*
 * Checks that blocks posted from other threads run in order on the main thread, and that a group
 * notifies after its last member has left. The test's thread acts as the main thread and runs the
 * queued blocks itself, through drain and runUntil. Each test drains the shared queue first, so
 * blocks left by earlier tests cannot interfere.
 */
#include <Platform/DispatchQueue.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>
#include "Waiting.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;
namespace helpers = tests::helpers;

TEST(MainQueue, ConcurrentPostsRunOnTheMainThreadInOrder) {
    auto& queue = MainQueue::main();
    queue.drain();
    // Needs no lock: the blocks that append and the condition that reads the size both run on this
    // thread.
    std::vector<int> order;
    std::atomic<bool> allOnMain{true};
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i)
            queue.async([&, i] {
                order.push_back(i);
                if (!queue.isMainThread()) allOnMain = false;
            });
    });
    EXPECT_TRUE(queue.runUntil([&] { return order.size() == 50; }, helpers::kUntilDone));
    poster.join();
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(queue.runUntil([] { return false; }, 1ms));  // times out when nothing comes
}

TEST(DispatchGroup, NotifiesOnceConcurrentWorkHasLeft) {
    auto& queue = MainQueue::main();
    queue.drain();
    DispatchGroup group;
    int notified = 0;
    group.notify(queue, [&] { ++notified; });  // nothing pending: posted at once
    queue.drain();
    EXPECT_EQ(notified, 1);

    constexpr int workers = 16;
    std::atomic<int> finished{0};
    // All sixteen enter before notify and before any thread starts; entering inside the threads
    // could let the group look empty too early.
    for (int i = 0; i < workers; ++i) group.enter();
    group.notify(queue, [&] {
        EXPECT_EQ(finished.load(), workers);
        ++notified;
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back([&] {
            ++finished;
            group.leave();
        });
    EXPECT_TRUE(queue.runUntil([&] { return notified == 2; }, helpers::kUntilDone));
    for (auto& t : threads) t.join();
    group.leave();  // unmatched: ignored
    queue.drain();
    EXPECT_EQ(notified, 2);
}

} // namespace
