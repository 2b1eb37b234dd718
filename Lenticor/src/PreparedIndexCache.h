#pragma once

#include "PreparedIndex.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace lenticor::detail {

// The prepared indexes of the archives read last, so that a lookup reading
// the same index bytes again skips preparing every name anew. An index is
// found by its entry count and bytes, compared in full: whatever the file's
// path or age, the same bytes make the same entries. Safe on any thread.
class PreparedIndexCache {
public:
    static constexpr std::size_t kSlots = 4;
    // Indexes are dropped, least recently used first, to keep their
    // footprints within this; a larger one is not kept at all.
    static constexpr std::size_t kFootprintBudget = std::size_t{64} << 20;

    std::shared_ptr<const PreparedIndex> find(std::uint32_t entryCount, std::span<const unsigned char> block);
    // Keeps `index`, whose source is set (PreparedIndex::setSource).
    void keep(std::shared_ptr<const PreparedIndex> index);

private:
    std::mutex lock_;
    // Most recently used first; the comparisons run outside the lock, on copies.
    std::array<std::shared_ptr<const PreparedIndex>, kSlots> slots_;
};

// The one cache of the process.
PreparedIndexCache& preparedIndexCache();

} // namespace lenticor::detail
