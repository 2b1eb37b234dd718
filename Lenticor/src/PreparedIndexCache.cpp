#include "PreparedIndexCache.h"

#include <algorithm>
#include <utility>

namespace lenticor::detail {

namespace {

// Moves the slot at `from` to the front, the others down one place.
template <typename Slots>
void moveToFront(Slots& slots, std::size_t from) {
    std::rotate(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(from),
                slots.begin() + static_cast<std::ptrdiff_t>(from) + 1);
}

} // namespace

std::shared_ptr<const PreparedIndex> PreparedIndexCache::find(std::uint32_t entryCount,
                                                              std::span<const unsigned char> block) {
    decltype(slots_) held;
    {
        const std::lock_guard guard(lock_);
        held = slots_;
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (!held[i] || !held[i]->isFrom(entryCount, block)) continue;
        if (i > 0) {
            const std::lock_guard guard(lock_);
            const auto at = std::find(slots_.begin(), slots_.end(), held[i]);
            if (at != slots_.end()) moveToFront(slots_, static_cast<std::size_t>(at - slots_.begin()));
        }
        return std::move(held[i]);
    }
    return nullptr;
}

void PreparedIndexCache::keep(std::shared_ptr<const PreparedIndex> index) {
    if (!index || index->footprint() > kFootprintBudget) return;
    const std::lock_guard guard(lock_);
    // Threads that missed at once may each bring the same index: it replaces
    // its twin. Otherwise the last slot goes, unless it is free.
    const auto twin = std::find_if(slots_.begin(), slots_.end(), [&](const auto& slot) {
        return slot && slot->hasSourceOf(*index);
    });
    moveToFront(slots_, twin != slots_.end() ? static_cast<std::size_t>(twin - slots_.begin()) : slots_.size() - 1);
    slots_[0] = std::move(index);
    std::size_t footprint = 0;
    for (auto& slot : slots_) {
        if (!slot) continue;
        footprint += slot->footprint();
        if (footprint > kFootprintBudget) slot.reset();
    }
}

PreparedIndexCache& preparedIndexCache() {
    static PreparedIndexCache cache;
    return cache;
}

} // namespace lenticor::detail
