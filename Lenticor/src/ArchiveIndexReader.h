#pragma once

#include "StdioReader.h"

#include <Lenticor/LTLens.h>

#include <cstdint>
#include <optional>
#include <string>

namespace lenticor::detail {

// One readable entry of the archive index, its text split into maker and model.
struct ArchiveEntry {
    std::uint32_t lensStart = 0;
    std::uint32_t lensSize = 0;
    std::string maker;
    std::string model;
};

// Walks the index of an archive file once, front to back, with its own file
// handle (closed when the reader goes). A file shorter than its header or index
// claims reads as zeros, so an entry past the end has empty names.
class ArchiveIndexReader {
public:
    explicit ArchiveIndexReader(const std::optional<std::string>& path);

    // False when the file cannot be opened; the archive is then missing.
    bool isOpen() const { return reader_.isOpen(); }
    // True for an open archive whose index length or entry count is 0.
    bool isEmpty() const { return remaining_ == 0; }

    // The next entry whose text is valid UTF-8, or nothing once the entry count
    // is used up. Entries that are not valid UTF-8 are passed over.
    std::optional<ArchiveEntry> nextEntry();

    // Decodes the lens record of `entry` and gives it the entry's names.
    LTLens readLens(const ArchiveEntry& entry);

private:
    StdioReader reader_;
    std::uint32_t indexLength_ = 0;
    std::uint32_t remaining_ = 0;
};

} // namespace lenticor::detail
