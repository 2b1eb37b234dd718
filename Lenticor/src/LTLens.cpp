/*
 * Serialises a lens as a header of four floats and three 16-bit counts, followed by the
 * distortion, TCA and vignetting records in the order of those counts. An absent list is written
 * just like an empty one. Maker and model are not among these bytes; readableContent gives them as
 * a text of their own.
 */
#include <Lenticor/LTLens.h>

#include "ByteWriter.h"

using namespace lenticor::detail;

namespace {

template <typename Record>
std::size_t sizeOf(const std::optional<std::vector<Record>>& list) {
    return list ? list->size() : 0;
}

template <typename Record>
void appendRecords(std::vector<std::uint8_t>& bytes, const std::optional<std::vector<Record>>& list) {
    if (!list) return;
    for (const Record& record : *list) {
        const auto recordBytes = record.representData();
        // Dereferenced unchecked, so a record type used here must always return bytes, as the TCA
        // and vignetting records do.
        bytes.insert(bytes.end(), recordBytes->begin(), recordBytes->end());
    }
}

} // namespace

std::size_t LTLens::recordSize() const {
    return headerSize + LTLensCalibDistortionAttr::byteSize * sizeOf(distortionCorr_) +
           LTLensCalibTCAAttr::byteSize * sizeOf(tcaCorr_) +
           LTLensCalibVignettingAttr::byteSize * sizeOf(vignettingCorr_);
}

std::optional<std::vector<std::uint8_t>> LTLens::representData() const {
    const std::size_t distortionCount = sizeOf(distortionCorr_);
    const std::size_t tcaCount = sizeOf(tcaCorr_);
    const std::size_t vignettingCount = sizeOf(vignettingCorr_);
    // Has to come before the casts to 16 bits below, which would cut a larger count short without
    // notice.
    if (distortionCount > maxModelsPerKind || tcaCount > maxModelsPerKind || vignettingCount > maxModelsPerKind)
        return std::nullopt;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(recordSize());
    appendF32(bytes, minFocal_);
    appendF32(bytes, maxFocal_);
    appendF32(bytes, minAperture_);
    appendF32(bytes, maxAperture_);
    appendU16(bytes, static_cast<std::uint16_t>(distortionCount));
    appendU16(bytes, static_cast<std::uint16_t>(tcaCount));
    appendU16(bytes, static_cast<std::uint16_t>(vignettingCount));
    appendRecords(bytes, distortionCorr_);
    appendRecords(bytes, tcaCorr_);
    appendRecords(bytes, vignettingCorr_);
    return bytes;
}

std::string LTLens::readableContent() const {
    // The separator is written even when a part is absent: no maker and model "X" give "#;X".
    return maker_.value_or(std::string()) + "#;" + model_.value_or(std::string());
}
