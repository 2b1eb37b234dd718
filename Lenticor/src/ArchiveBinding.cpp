#include "ArchiveBinding.h"

#include "ContentDigest.h"

#include <algorithm>
#include <cstddef>

namespace lenticor::detail {

namespace {

// The archive's header: u16 version, u32 index length; the index: u16 entry
// count, then the entries.
constexpr std::size_t kEntriesStart = 8;

std::uint64_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

} // namespace

ArchiveBinding bindingOfArchive(std::uint64_t fileSize, std::uint32_t indexLength, std::uint16_t entryCount,
                                std::span<const std::uint8_t> indexEntries) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    const std::uint64_t header = std::uint64_t{indexLength} << 16 | entryCount;
    return {fileSize, contentDigest(indexEntries) * kMultiplier + header};
}

ArchiveBinding bindingOfArchiveFile(std::span<const std::uint8_t> archive) {
    // As the index reader takes them: no count without an index, no entries
    // without a count, the entries as far as the file holds them.
    const auto indexLength = static_cast<std::uint32_t>(littleEndian(archive, 2, 4));
    const auto entryCount = static_cast<std::uint16_t>(indexLength == 0 ? 0 : littleEndian(archive, 6, 2));
    std::span<const std::uint8_t> entries;
    if (entryCount != 0 && archive.size() > kEntriesStart) {
        const std::uint64_t claimed = indexLength > 2 ? indexLength - 2u : 0;
        entries = archive.subspan(kEntriesStart, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                     claimed, archive.size() - kEntriesStart)));
    }
    return bindingOfArchive(archive.size(), indexLength, entryCount, entries);
}

} // namespace lenticor::detail
