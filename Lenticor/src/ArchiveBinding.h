#pragma once

#include <cstdint>
#include <span>

namespace lenticor::detail {

// Which archive a companion file describes, from what the lens matcher reads
// of the archive anyway: the file's size, the index length and entry count of
// its header, and a digest of its index entries, which hold every lens's
// maker and model and the place and size of its record. Another catalogue,
// or the same one with a lens added, dropped, renamed, moved or calibrated
// more or less often, binds differently; the records' numbers themselves are
// not read, so a database re-imported with numbers changed in place binds
// alike (the import removes a companion it could not replace).
struct ArchiveBinding {
    std::uint64_t bytes = 0;
    std::uint64_t digest = 0;

    bool operator==(const ArchiveBinding&) const = default;
};

// `indexEntries`: the index after its entry count, as far as the file holds
// it (ArchiveIndexReader::indexBlock), empty when the count is 0.
ArchiveBinding bindingOfArchive(std::uint64_t fileSize, std::uint32_t indexLength, std::uint16_t entryCount,
                                std::span<const std::uint8_t> indexEntries);

// The same from the bytes of a whole archive file.
ArchiveBinding bindingOfArchiveFile(std::span<const std::uint8_t> archive);

} // namespace lenticor::detail
