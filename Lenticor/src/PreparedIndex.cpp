/*
 * Copies a stretch of a reader's index walk into flat shared buffers, so that a lookup can compare
 * names without lowercasing or normalising them again. The constructor prepares each distinct
 * maker once and every entry's model, then groups the entries by maker once the last is in. Names
 * hold offsets, not pointers, so the buffers may move as they grow.
 */
#include "PreparedIndex.h"

#include "UnicodeText.h"

#include <cstring>
#include <unordered_map>

namespace lenticor::detail {

// Buffers reused from name to name while an index is built.
struct PreparedIndex::Scratch {
    std::string lower;
    ScoringText normalised;
    std::unordered_map<std::string, std::uint32_t> makerIds;
};

PreparedIndex::PreparedIndex(ArchiveIndexReader& reader, std::size_t textBudget) {
    Scratch scratch;
    std::size_t taken = 0;
    ArchiveEntryView view;
    // The budget is tested before an entry is taken, so the last one may overshoot it. If the
    // budget fills on the very last entry, endsWalk_ stays false and the next run comes out empty
    // with it set.
    while (taken < textBudget || entries_.empty()) {
        if (!reader.nextEntry(view)) {
            endsWalk_ = true;
            break;
        }
        taken += view.maker.size() + view.model.size();
        // The entries of one maker usually follow each other.
        std::uint32_t maker = 0;
        if (!makers_.empty() && stored(makers_.back()) == view.maker) {
            maker = static_cast<std::uint32_t>(makers_.size() - 1);
        } else {
            // The id is the size of makers_ before the push, so it is also the new maker's
            // position. Makers are told apart by their stored bytes: two spellings differing in
            // case stay separate.
            const auto [known, added] =
                scratch.makerIds.try_emplace(std::string(view.maker), static_cast<std::uint32_t>(makers_.size()));
            if (added) makers_.push_back(prepare(view.maker, scratch));
            maker = known->second;
        }
        entries_.push_back({view.lensStart, view.lensSize, maker, prepare(view.model, scratch)});
    }
    groupByMaker();
}

void PreparedIndex::groupByMaker() {
    // A counting sort by maker, keeping each maker's entries in index order.
    makerEntriesAt_.assign(makers_.size() + 1, 0);
    // Counting one place further on lets the running sum turn counts into starts. Entries with
    // makers 0, 1, 0 count as 0, 2, 1 and sum to 0, 2, 3, which places the positions as 0, 2, 1.
    for (const Entry& entry : entries_) ++makerEntriesAt_[entry.maker + 1];
    for (std::size_t m = 0; m < makers_.size(); ++m) makerEntriesAt_[m + 1] += makerEntriesAt_[m];
    entriesByMaker_.resize(entries_.size());
    std::vector<std::size_t> next(makerEntriesAt_.begin(), makerEntriesAt_.end() - 1);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        entriesByMaker_[next[entries_[i].maker]++] = static_cast<std::uint32_t>(i);
}

PreparedIndex::Name PreparedIndex::prepare(std::string_view name, Scratch& scratch) {
    // The fuzzy score compares lowercased names: the normalised form is the
    // lowercase form's.
    lowercaseInto(name, scratch.lower);
    scratch.normalised.assign(scratch.lower);
    const std::u16string_view units = scratch.normalised.text();

    Name prepared;
    prepared.textAt = text_.size();
    prepared.length = static_cast<std::uint32_t>(name.size());
    // Lowercasing can change the byte length, so both lengths are kept; the lowercase form starts
    // at textAt + length.
    prepared.lowerLength = static_cast<std::uint32_t>(scratch.lower.size());
    text_.append(name).append(scratch.lower);
    prepared.unitsAt = units_.size();
    prepared.unitCount = units.size();
    units_.append(units);
    // Kept as long as units_, so that unitsAt serves both buffers. The resize may move the data,
    // hence the pointer is taken after it.
    unitsFrom_.resize(units_.size());
    indexUnits(units, unitsFrom_.data() + prepared.unitsAt);
    return prepared;
}

void PreparedIndex::setSource(std::uint32_t entryCount, std::span<const unsigned char> block) {
    sourceCount_ = entryCount;
    sourceBlock_.assign(block.begin(), block.end());
}

bool PreparedIndex::isFrom(std::uint32_t entryCount, std::span<const unsigned char> block) const {
    // The sizes must agree before memcmp may read that many bytes from both.
    return entryCount == sourceCount_ && block.size() == sourceBlock_.size() &&
           (block.empty() || std::memcmp(block.data(), sourceBlock_.data(), block.size()) == 0);
}

std::size_t PreparedIndex::footprint() const {
    return sizeof(*this) + entries_.capacity() * sizeof(Entry) + makers_.capacity() * sizeof(Name) +
           entriesByMaker_.capacity() * sizeof(std::uint32_t) + makerEntriesAt_.capacity() * sizeof(std::size_t) +
           text_.capacity() + units_.capacity() * sizeof(char16_t) + unitsFrom_.capacity() * sizeof(std::uint64_t) +
           sourceBlock_.capacity();
}

} // namespace lenticor::detail
