/*
 * Shares numbered pieces among threads through one atomic counter, so a slow piece delays only the
 * thread that took it. Helpers and the caller run the same loop until the counter passes the end
 * or a piece has failed.
 */
#include "ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace render {

unsigned threadsFor(unsigned requested) {
    if (requested > 0) return requested;
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

void forEachPiece(std::size_t pieces, unsigned threads, const std::function<void(std::size_t, unsigned)>& work,
                  const std::function<void(std::size_t)>& progress) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstFailure;
    std::mutex failureLock;

    auto worker = [&](unsigned number) {
        for (;;) {
            if (failed.load(std::memory_order_relaxed)) return;
            const std::size_t piece = next.fetch_add(1);
            if (piece >= pieces) return;
            try {
                work(piece, number);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!firstFailure) firstFailure = std::current_exception();
                failed = true;
                return;
            }
            const std::size_t finished = done.fetch_add(1) + 1;
            // Pieces that helpers finish are counted but not reported by them, so progress can
            // skip numbers and need not end on the total.
            if (number == 0 && progress) progress(finished);
        }
    };

    // `threads` must be at least 1. The caller is worker 0, so 8 threads and 3 pieces start 2
    // helpers; no pieces start none.
    const unsigned helpers = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(pieces, 1))) - 1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    try {
        for (unsigned i = 1; i <= helpers; ++i) pool.emplace_back(worker, i);
    } catch (...) {
        // Fewer threads than asked for (the system refused one): the caller
        // and those started share the work.
    }
    worker(0);
    // The helpers use this call's locals by reference, so all must end before it returns or
    // rethrows.
    for (std::thread& thread : pool) thread.join();
    if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace render
