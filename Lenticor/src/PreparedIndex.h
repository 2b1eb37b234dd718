#pragma once

#include "ArchiveIndexReader.h"
#include "FuzzyScorer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lenticor::detail {

// A run of index entries with the forms the name lookup compares, computed
// once: each name as stored, lowercased, and its lowercased form normalised
// for the fuzzy score. A maker is prepared once however many entries share it.
// Immutable once built, so one instance may serve many threads.
class PreparedIndex {
public:
    // Where one name's forms lie in the index's shared buffers.
    struct Name {
        std::size_t textAt = 0;  // the stored name, then its lowercase form
        std::uint32_t length = 0;
        std::uint32_t lowerLength = 0;
        std::size_t unitsAt = 0;  // normalised units and their unitsFrom entries
        std::size_t unitCount = 0;
    };

    struct Entry {
        std::uint32_t lensStart = 0;
        std::uint32_t lensSize = 0;
        std::uint32_t maker = 0;  // index into makers()
        Name model;
    };

    // The entries `reader` walks next, until the walk ends or the names taken
    // reach `textBudget` bytes (one entry at least is taken either way).
    PreparedIndex(ArchiveIndexReader& reader, std::size_t textBudget);

    // Whether the walk ended here, or entries remain for another run.
    bool endsWalk() const { return endsWalk_; }

    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<Name>& makers() const { return makers_; }
    // The positions in entries() of the entries of one maker, ascending.
    std::span<const std::uint32_t> entriesOf(std::uint32_t maker) const {
        const std::size_t from = makerEntriesAt_[maker];
        return std::span(entriesByMaker_).subspan(from, makerEntriesAt_[maker + 1] - from);
    }

    std::string_view stored(const Name& name) const { return {text_.data() + name.textAt, name.length}; }
    std::string_view lowered(const Name& name) const {
        return {text_.data() + name.textAt + name.length, name.lowerLength};
    }
    ScoringTextView normalised(const Name& name) const {
        return {std::u16string_view(units_.data() + name.unitsAt, name.unitCount), unitsFrom_.data() + name.unitsAt};
    }

    // The index this run was read from, when it is all of it: the entry count
    // and the index bytes, which decide every entry (see
    // ArchiveIndexReader::walkLeftBlock).
    void setSource(std::uint32_t entryCount, std::span<const unsigned char> block);
    bool isFrom(std::uint32_t entryCount, std::span<const unsigned char> block) const;
    bool hasSourceOf(const PreparedIndex& other) const { return isFrom(other.sourceCount_, other.sourceBlock_); }

    // Roughly the memory the index holds, for the cache's budget.
    std::size_t footprint() const;

private:
    struct Scratch;
    Name prepare(std::string_view stored, Scratch& scratch);
    void groupByMaker();

    std::vector<Entry> entries_;
    std::vector<Name> makers_;
    // entriesOf(m) is entriesByMaker_ from makerEntriesAt_[m] to makerEntriesAt_[m + 1].
    std::vector<std::uint32_t> entriesByMaker_;
    std::vector<std::size_t> makerEntriesAt_;
    std::string text_;
    std::u16string units_;
    std::vector<std::uint64_t> unitsFrom_;

    std::uint32_t sourceCount_ = 0;
    std::vector<unsigned char> sourceBlock_;
    bool endsWalk_ = false;
};

} // namespace lenticor::detail
