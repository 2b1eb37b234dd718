#include "ArchiveIndexReader.h"

#include "LensRecordDecoder.h"
#include "SpanReader.h"
#include "UnicodeText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lenticor::detail {

namespace {

constexpr std::uint32_t kHeaderSize = 6;
constexpr std::uint32_t kEntryCountSize = 2;
constexpr std::string_view kSeparator = "#;";

} // namespace

ArchiveIndexReader::ArchiveIndexReader(const std::optional<std::string>& path) : reader_(path) {
    if (!reader_.isOpen()) return;
    (void)reader_.readU16(); // the format version: any value is accepted
    indexLength_ = reader_.readU32();
    if (indexLength_ == 0) return;
    reader_.seek(kHeaderSize);
    entryCount_ = reader_.readU16();
    remaining_ = entryCount_;
    if (remaining_ == 0) return;

    // The rest of the index block, bounded by what the file holds so that a
    // damaged length cannot ask for more memory than the file's size.
    constexpr std::uint64_t kEntriesStart = kHeaderSize + kEntryCountSize;
    const std::uint64_t claimed = indexLength_ > kEntryCountSize ? indexLength_ - kEntryCountSize : 0;
    const std::uint64_t held = reader_.fileSize() > kEntriesStart ? reader_.fileSize() - kEntriesStart : 0;
    const auto size = static_cast<std::size_t>(std::min(claimed, held));
    // Not zeroed first: the read fills it. A short read (the file shrank
    // since it was measured) leaves a tail of unknown length, so the block is
    // then zeroed and read once more.
    blockBytes_ = std::make_unique_for_overwrite<unsigned char[]>(size);
    block_ = {blockBytes_.get(), size};
    reader_.read(block_.data(), size);
    // An empty block reads nothing: the reader may stand exhausted from the
    // entry count already, and must stay so for the walk to end there.
    if (size > 0 && reader_.exhausted()) {
        std::fill(block_.begin(), block_.end(), 0);
        reader_.seek(static_cast<std::uint32_t>(kEntriesStart));
        reader_.read(block_.data(), size);
    }
}

void ArchiveIndexReader::take(unsigned char* bytes, std::size_t length) {
    const std::size_t fromBlock = std::min(length, block_.size() - blockAt_);
    if (fromBlock > 0) std::memcpy(bytes, block_.data() + blockAt_, fromBlock);
    blockAt_ += fromBlock;
    if (fromBlock == length) return;
    walkLeftBlock_ = true;
    reader_.read(bytes + fromBlock, length - fromBlock);
}

std::uint32_t ArchiveIndexReader::takeU32() {
    unsigned char bytes[4] = {};
    take(bytes, sizeof bytes);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t ArchiveIndexReader::takeU16() {
    unsigned char bytes[2] = {};
    take(bytes, sizeof bytes);
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::string_view ArchiveIndexReader::takeText(std::size_t length) {
    if (length <= block_.size() - blockAt_) {
        const auto* start = reinterpret_cast<const char*>(block_.data() + blockAt_);
        blockAt_ += length;
        return {start, length};
    }
    spill_.assign(length, '\0');
    take(reinterpret_cast<unsigned char*>(spill_.data()), length);
    return spill_;
}

bool ArchiveIndexReader::nextEntry(ArchiveEntryView& entry) {
    while (remaining_ > 0) {
        --remaining_;
        if (blockAt_ == block_.size() && reader_.exhausted()) {
            // Past the end of the file every entry reads as zeros: start 0,
            // size 0, no names. One stands for all the rest, since no query
            // answers differently for a repeat of an entry it has seen; a
            // damaged count of 65535 then costs one entry, not 65535.
            remaining_ = 0;
            walkLeftBlock_ = true;
            entry = {};
            return true;
        }
        entry.lensStart = takeU32();
        entry.lensSize = takeU32();
        const std::uint16_t length = takeU16();
        // The text ends at its first zero byte.
        std::string_view text = takeText(length);
        text = text.substr(0, text.find('\0'));
        if (!isValidUtf8(text)) continue;

        // Maker, then model; a third piece and beyond are not part of either.
        const std::size_t split = text.find(kSeparator);
        entry.maker = text.substr(0, split);
        entry.model = {};
        if (split != std::string_view::npos) {
            const std::string_view rest = text.substr(split + kSeparator.size());
            entry.model = rest.substr(0, rest.find(kSeparator));
        }
        return true;
    }
    return false;
}

std::optional<ArchiveEntry> ArchiveIndexReader::nextEntry() {
    ArchiveEntryView view;
    if (!nextEntry(view)) return std::nullopt;
    return ArchiveEntry{view.lensStart, view.lensSize, std::string(view.maker), std::string(view.model)};
}

LTLens ArchiveIndexReader::readLens(const ArchiveEntry& entry) {
    // The format addresses lens records with 32-bit offsets; the writer keeps
    // every record start within them.
    const std::uint32_t start = kHeaderSize + indexLength_ + entry.lensStart;
    reader_.seek(start);
    LTLens lens = readRecordAt(start, entry.lensSize);
    lens.setMaker(entry.maker);
    lens.setModel(entry.model);
    return lens;
}

LTLens ArchiveIndexReader::readRecordAt(std::uint32_t start, std::uint32_t size) {
    // The record as its entry sizes it, in one read, decoded from memory
    // unless the decoder wants bytes beyond them (the size is wrong) or the
    // file no longer holds them all: then value by value from the file.
    if (start <= reader_.fileSize() && size <= reader_.fileSize() - start) {
        std::vector<std::uint8_t> record(size);
        reader_.read(record.data(), record.size());
        if (!reader_.exhausted()) {
            SpanReader bytes(record);
            LTLens lens = decodeLensRecord(bytes);
            if (!bytes.exhausted()) return lens;
        }
        reader_.seek(start);
    }
    return decodeLensRecord(reader_);
}

} // namespace lenticor::detail
