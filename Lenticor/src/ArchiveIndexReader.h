#pragma once

#include "StdioReader.h"

#include <Lenticor/LTLens.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lenticor::detail {

// One readable entry of the archive index, its text split into maker and model.
struct ArchiveEntry {
    std::uint32_t lensStart = 0;
    std::uint32_t lensSize = 0;
    std::string maker;
    std::string model;
};

// The same entry with its names borrowed from the reader: valid until the
// reader moves on to the next entry.
struct ArchiveEntryView {
    std::uint32_t lensStart = 0;
    std::uint32_t lensSize = 0;
    std::string_view maker;
    std::string_view model;
};

// Walks the index of an archive file once, front to back, with its own file
// handle (closed when the reader goes). A file shorter than its header or index
// claims reads as zeros, so an entry past the end has empty names.
class ArchiveIndexReader {
public:
    explicit ArchiveIndexReader(const std::optional<std::string>& path);

    // False when the file cannot be opened; the archive is then missing.
    bool isOpen() const { return reader_.isOpen(); }
    // The size the file had when it was opened.
    std::uint64_t fileSize() const { return reader_.fileSize(); }
    // True for an open archive whose index length or entry count is 0.
    bool isEmpty() const { return remaining_ == 0; }

    // The index length the header states.
    std::uint32_t indexLength() const { return indexLength_; }
    // The entry count the index states, and its entries as far as the file
    // holds them, read in one go when the reader opened.
    std::uint32_t entryCount() const { return entryCount_; }
    std::span<const unsigned char> indexBlock() const { return block_; }
    // Whether the walk so far has read past indexBlock(): an entry the count
    // places beyond it, or the stand-in for entries past the end of the file.
    // While false, the entries walked depend on entryCount() and the block's
    // bytes alone.
    bool walkLeftBlock() const { return walkLeftBlock_; }

    // The next entry whose text is valid UTF-8, or nothing once the entry count
    // is used up. Entries that are not valid UTF-8 are passed over. Once the
    // file is used up, the zero entry that every remaining one reads as is
    // given once and ends the walk.
    std::optional<ArchiveEntry> nextEntry();
    // The same without copying the names; false once the entry count is used up.
    bool nextEntry(ArchiveEntryView& entry);

    // Decodes the lens record of `entry` and gives it the entry's names.
    LTLens readLens(const ArchiveEntry& entry);

private:
    // The lens record at file offset `start`, the reader standing there, which
    // the index says is `size` bytes long.
    LTLens readRecordAt(std::uint32_t start, std::uint32_t size);
    // The next `length` index bytes into zeroed `bytes`.
    void take(unsigned char* bytes, std::size_t length);
    std::uint32_t takeU32();
    std::uint16_t takeU16();
    // The next `length` index bytes, borrowed from the block when they lie in it.
    std::string_view takeText(std::size_t length);

    StdioReader reader_;
    std::uint32_t indexLength_ = 0;
    std::uint32_t entryCount_ = 0;
    std::uint32_t remaining_ = 0;
    bool walkLeftBlock_ = false;
    // The index entries as far as the file holds them, read in one go; entries
    // the count places beyond them come from the file as before.
    std::unique_ptr<unsigned char[]> blockBytes_;
    std::span<unsigned char> block_;
    std::size_t blockAt_ = 0;
    // The text of an entry that does not lie wholly in the block.
    std::string spill_;
};

} // namespace lenticor::detail
