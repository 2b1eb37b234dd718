/*
 * Turns the bytes at the reader's position into a lens, reading strictly forward. Four floats come
 * first, then three 16-bit counts, then the distortion, TCA and vignetting records those counts
 * announce. Nothing in the code seeks or checks a position, so the order and width of the reads
 * are the record format itself, and a read added, dropped or moved shifts everything after it.
 */
#include "LensRecordDecoder.h"

#include "StdioReader.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace lenticor::detail {

namespace {

std::vector<float> readTerms(StdioReader& reader, std::size_t count) {
    std::vector<float> terms(count);
    for (float& term : terms) term = reader.readF32();
    return terms;
}

LTLensCalibDistortionAttr readDistortion(StdioReader& reader) {
    LTLensCalibDistortionAttr record;
    record.setModel(reader.readI32());
    record.setFocal(reader.readF32());
    record.setRealFocal(reader.readF32());
    // The number of terms is fixed by the kind of record and is not read from the bytes.
    record.setTerms(readTerms(reader, LTLensCalibDistortionAttr::termCount));
    return record;
}

LTLensCalibTCAAttr readTCA(StdioReader& reader) {
    LTLensCalibTCAAttr record;
    record.setModel(reader.readI32());
    record.setFocal(reader.readF32());
    record.setTerms(readTerms(reader, LTLensCalibTCAAttr::termCount));
    return record;
}

LTLensCalibVignettingAttr readVignetting(StdioReader& reader) {
    LTLensCalibVignettingAttr record;
    record.setModel(reader.readI32());
    record.setFocal(reader.readF32());
    record.setAperture(reader.readF32());
    record.setDistance(reader.readF32());
    record.setTerms(readTerms(reader, LTLensCalibVignettingAttr::termCount));
    return record;
}

template <typename Record, typename ReadOne>
std::optional<std::vector<Record>> readList(StdioReader& reader, std::uint16_t count, ReadOne readOne) {
    // A count of 0 gives an absent list, not an empty one, and reads nothing.
    if (count == 0) return std::nullopt;
    std::vector<Record> records;
    records.reserve(count);
    // The index has the same 16-bit type as the count. It stops at the count, at most 65535,
    // before it could wrap round.
    for (std::uint16_t i = 0; i < count; ++i) records.push_back(readOne(reader));
    return records;
}

} // namespace

LTLens decodeLensRecord(StdioReader& reader) {
    LTLens lens;
    // One read to a statement keeps the reads in order; as arguments of a single call they could
    // be evaluated in any order.
    lens.setMinFocal(reader.readF32());
    lens.setMaxFocal(reader.readF32());
    lens.setMinAperture(reader.readF32());
    lens.setMaxAperture(reader.readF32());
    // The three counts stand together ahead of the lists, so all of them have to be read before
    // the first record.
    const std::uint16_t distortionCount = reader.readU16();
    const std::uint16_t tcaCount = reader.readU16();
    const std::uint16_t vignettingCount = reader.readU16();
    lens.setDistortionCorr(readList<LTLensCalibDistortionAttr>(reader, distortionCount, readDistortion));
    lens.setTcaCorr(readList<LTLensCalibTCAAttr>(reader, tcaCount, readTCA));
    lens.setVignettingCorr(readList<LTLensCalibVignettingAttr>(reader, vignettingCount, readVignetting));
    return lens;
}

} // namespace lenticor::detail
