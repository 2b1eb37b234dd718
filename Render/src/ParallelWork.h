#pragma once
// Numbered pieces of work shared out to a few threads, the caller's included.

#include <cstddef>
#include <functional>

namespace render {

// The number of threads to use for `requested` (0: one per core).
unsigned threadsFor(unsigned requested);

// Runs work(piece, worker) for every piece in [0, pieces) on `threads`
// threads (no more than there are pieces), each taking the next piece not yet
// taken; worker is the thread's number, below the smaller of threads and
// pieces, for per-thread scratch memory. The calling thread works too, and it
// alone calls progress(piecesDone) now and then, so that a progress callback
// needs no locking. The first exception a piece throws is rethrown here once
// every thread has stopped; no further piece is started after it.
void forEachPiece(std::size_t pieces, unsigned threads, const std::function<void(std::size_t piece, unsigned worker)>& work,
                  const std::function<void(std::size_t piecesDone)>& progress = {});

}  // namespace render
