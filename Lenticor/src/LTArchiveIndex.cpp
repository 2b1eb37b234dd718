/*
 * Serialises an index entry as lens start, lens size, a 16-bit text length and the text; text
 * above maxTextBytes yields nothing, so the length cast cannot be reached with it.
 */
#include <Lenticor/LTArchiveIndex.h>

#include "ByteWriter.h"

using namespace lenticor::detail;

std::optional<std::vector<std::uint8_t>> LTArchiveIndex::representData() const {
    if (readableContent_.size() > maxTextBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(10 + readableContent_.size());
    appendU32(bytes, lensStart_);
    appendU32(bytes, lensSize_);
    appendU16(bytes, static_cast<std::uint16_t>(readableContent_.size()));
    appendBytes(bytes, readableContent_);
    return bytes;
}
