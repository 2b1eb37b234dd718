/*
 * Turns a list of lenses into the bytes of a complete archive, or into a refusal that names the
 * first limit broken. Work runs in two phases: the first measures and checks the lenses, keeping
 * their index texts and sizes, and the second appends header, index and records to the caller's
 * buffer. Nothing is appended until the checks have passed, which is what lets the second phase
 * narrow 64-bit sums to 32-bit fields and dereference optional results without looking. The limit
 * check on totals works from sizes alone, so it can run without real lenses.
 */
#include "ArchiveBuilder.h"

#include "ByteWriter.h"
#include "UnicodeText.h"

#include <Lenticor/LTArchiveIndex.h>
#include <Lenticor/LTLenticor.h>

#include <limits>
#include <string>

namespace lenticor::detail {

namespace {

constexpr std::uint16_t kFormatVersion = 1;
constexpr std::uint64_t kHeaderSize = 6;
constexpr std::uint64_t kCountSize = 2;
// Bytes of an index entry before its text: u32 start, u32 size, u16 text length.
constexpr std::uint64_t kEntryFixedSize = 10;
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

LTArchiveOutcome refusal(LTArchiveStatus status, std::string message,
                         std::optional<std::size_t> lensIndex = std::nullopt) {
    return LTArchiveOutcome{status, std::move(message), lensIndex};
}

std::string lensLabel(std::size_t index) { return "lens at index " + std::to_string(index); }

std::optional<LTArchiveOutcome> checkLensCount(std::size_t count) {
    if (count <= LTLenticor::maxLenses) return std::nullopt;
    return refusal(LTArchiveStatus::TooManyLenses, std::to_string(count) + " lenses do not fit one archive; at most " +
                                                       std::to_string(LTLenticor::maxLenses) + " do");
}

// An absent correction list counts as 0 models. Kinds are tried in the order listed, so a lens
// over the limit in two of them is refused for the earlier one.
std::optional<LTArchiveOutcome> checkModelCounts(const LTLens& lens, std::size_t index) {
    const struct {
        const char* kind;
        std::size_t count;
    } lists[] = {
        {"distortion", lens.distortionCorr() ? lens.distortionCorr()->size() : 0},
        {"TCA", lens.tcaCorr() ? lens.tcaCorr()->size() : 0},
        {"vignetting", lens.vignettingCorr() ? lens.vignettingCorr()->size() : 0},
    };
    for (const auto& list : lists) {
        if (list.count > LTLens::maxModelsPerKind)
            return refusal(LTArchiveStatus::TooManyModels,
                           "the " + lensLabel(index) + " has " + std::to_string(list.count) + " " + list.kind +
                               " models; at most " + std::to_string(LTLens::maxModelsPerKind) + " fit",
                           index);
    }
    return std::nullopt;
}

std::optional<LTArchiveOutcome> checkText(const std::string& text, std::size_t index) {
    if (text.size() > LTArchiveIndex::maxTextBytes)
        return refusal(LTArchiveStatus::TextTooLong,
                       "maker and model of the " + lensLabel(index) + " take " + std::to_string(text.size()) +
                           " bytes of UTF-8; at most " + std::to_string(LTArchiveIndex::maxTextBytes) + " fit",
                       index);
    // NUL is valid UTF-8, so it needs a test of its own; index readers end a name text at the
    // first zero byte.
    if (text.find('\0') != std::string::npos)
        return refusal(LTArchiveStatus::InvalidText,
                       "maker or model of the " + lensLabel(index) + " holds a NUL character", index);
    // The index reader passes over entries that are not valid UTF-8, so such a lens would be
    // written but never found.
    if (!isValidUtf8(text))
        return refusal(LTArchiveStatus::InvalidText,
                       "maker or model of the " + lensLabel(index) + " is not valid UTF-8", index);
    return std::nullopt;
}

struct BlockLengths {
    std::uint64_t index = 0;
    std::uint64_t data = 0;
};

// Sums in 64 bits so that totals past 4 GiB are seen rather than wrapped. One lens with 9 bytes of
// text gives an index of 2 + 10 + 9 = 21, so its record starts at file offset 6 + 21 = 27. No
// lenses give an index length of 0, without even the entry count.
BlockLengths blockLengths(std::span<const LensFootprint> lenses) {
    BlockLengths lengths;
    if (lenses.empty()) return lengths;
    lengths.index = kCountSize;
    for (const LensFootprint& lens : lenses) {
        lengths.index += kEntryFixedSize + lens.textBytes;
        lengths.data += lens.recordBytes;
    }
    return lengths;
}

} // namespace

std::optional<LTArchiveOutcome> checkArchiveTotals(std::span<const LensFootprint> lenses) {
    if (auto refused = checkLensCount(lenses.size())) return refused;

    const auto [indexLength, dataLength] = blockLengths(lenses);
    if (indexLength > kMaxOffset)
        return refusal(LTArchiveStatus::TooLarge, "the index would take " + std::to_string(indexLength) +
                                                      " bytes; it must stay below 4 GiB");
    if (dataLength > kMaxOffset)
        return refusal(LTArchiveStatus::TooLarge, "the lens records would take " + std::to_string(dataLength) +
                                                      " bytes; they must stay below 4 GiB");

    // Readers find a record at 6 + index length + its start, in 32-bit arithmetic.
    std::uint64_t start = 0;
    // Tests where a record starts, not where it ends: the last record may run past the 32-bit
    // range, since readers seek to its start.
    for (std::size_t i = 0; i < lenses.size(); ++i) {
        if (kHeaderSize + indexLength + start > kMaxOffset)
            return refusal(LTArchiveStatus::TooLarge,
                           "the " + lensLabel(i) + " would start beyond the 32-bit file offsets of the archive", i);
        start += lenses[i].recordBytes;
    }
    return std::nullopt;
}

// Clearing first is what leaves the buffer empty on a refusal, whatever the caller passed in.
LTArchiveOutcome buildArchive(const std::vector<LTLens>& lenses, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (auto refused = checkLensCount(lenses.size())) return *refused;

    std::vector<std::string> texts;
    std::vector<LensFootprint> footprints;
    texts.reserve(lenses.size());
    footprints.reserve(lenses.size());
    for (std::size_t i = 0; i < lenses.size(); ++i) {
        if (auto refused = checkModelCounts(lenses[i], i)) return *refused;
        texts.push_back(lenses[i].readableContent());
        if (auto refused = checkText(texts.back(), i)) return *refused;
        footprints.push_back({lenses[i].recordSize(), texts.back().size()});
    }
    // Must follow the loop above, which bounds each text to what the entry's 16-bit length can
    // hold.
    if (auto refused = checkArchiveTotals(footprints)) return *refused;

    // From here on every count, length and offset fits its field.
    const auto [indexLength, dataLength] = blockLengths(footprints);
    bytes.reserve(kHeaderSize + indexLength + dataLength);
    appendU16(bytes, kFormatVersion);
    appendU32(bytes, static_cast<std::uint32_t>(indexLength));
    if (!lenses.empty()) appendU16(bytes, static_cast<std::uint16_t>(lenses.size()));

    std::uint64_t lensStart = 0;
    // Entry starts are running sums of the record sizes: records of 100 and 140 bytes start at 0
    // and 100. The texts are moved out here and not used again.
    for (std::size_t i = 0; i < lenses.size(); ++i) {
        LTArchiveIndex entry;
        entry.setLensStart(static_cast<std::uint32_t>(lensStart));
        entry.setLensSize(static_cast<std::uint32_t>(footprints[i].recordBytes));
        entry.setReadableContent(std::move(texts[i]));
        const auto entryBytes = entry.representData(); // text length checked above
        bytes.insert(bytes.end(), entryBytes->begin(), entryBytes->end());
        lensStart += footprints[i].recordBytes;
    }
    // Must keep the order of the index loop, because the starts written there assume the records
    // lie back to back in list order.
    for (const LTLens& lens : lenses) {
        const auto record = lens.representData(); // model counts checked above
        bytes.insert(bytes.end(), record->begin(), record->end());
    }
    return {};
}

} // namespace lenticor::detail
