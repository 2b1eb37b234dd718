#pragma once

#include <Lenticor/LTLens.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace lenticor::detail {

// Decodes the lens record at the reader's position: exactly as many bytes as
// its three counts call for, missing bytes reading as zeros. Maker and model
// are left absent; they come from the index. A count of 0 leaves its list
// absent. `Reader` is StdioReader (a file) or SpanReader (bytes in memory):
// readU16, readI32, readF32 and exhausted().
template <class Reader>
LTLens decodeLensRecord(Reader& reader);

namespace record_decoding {

template <class Reader>
std::vector<float> readTerms(Reader& reader, std::size_t count) {
    std::vector<float> terms(count);
    for (float& term : terms) term = reader.readF32();
    return terms;
}

template <class Reader>
LTLensCalibDistortionAttr readOne(Reader& reader, const LTLensCalibDistortionAttr&) {
    LTLensCalibDistortionAttr record;
    record.setModel(reader.readI32());
    record.setFocal(reader.readF32());
    record.setRealFocal(reader.readF32());
    record.setTerms(readTerms(reader, LTLensCalibDistortionAttr::termCount));
    return record;
}

template <class Reader>
LTLensCalibTCAAttr readOne(Reader& reader, const LTLensCalibTCAAttr&) {
    LTLensCalibTCAAttr record;
    record.setModel(reader.readI32());
    record.setFocal(reader.readF32());
    record.setTerms(readTerms(reader, LTLensCalibTCAAttr::termCount));
    return record;
}

template <class Reader>
LTLensCalibVignettingAttr readOne(Reader& reader, const LTLensCalibVignettingAttr&) {
    LTLensCalibVignettingAttr record;
    record.setModel(reader.readI32());
    record.setFocal(reader.readF32());
    record.setAperture(reader.readF32());
    record.setDistance(reader.readF32());
    record.setTerms(readTerms(reader, LTLensCalibVignettingAttr::termCount));
    return record;
}

// `count` records of one kind. Once the reader is past the end every further
// record is all zeros, so those are copied from one rather than read value by
// value: a damaged count of 65535 then costs copies, not reads.
template <class Record, class Reader>
std::optional<std::vector<Record>> readList(Reader& reader, std::uint16_t count) {
    if (count == 0) return std::nullopt;
    std::vector<Record> records;
    records.reserve(count);
    const Record kind;
    while (records.size() < count && !reader.exhausted()) records.push_back(readOne(reader, kind));
    if (records.size() < count) records.resize(count, readOne(reader, kind));
    return records;
}

} // namespace record_decoding

template <class Reader>
LTLens decodeLensRecord(Reader& reader) {
    using namespace record_decoding;
    LTLens lens;
    lens.setMinFocal(reader.readF32());
    lens.setMaxFocal(reader.readF32());
    lens.setMinAperture(reader.readF32());
    lens.setMaxAperture(reader.readF32());
    const std::uint16_t distortionCount = reader.readU16();
    const std::uint16_t tcaCount = reader.readU16();
    const std::uint16_t vignettingCount = reader.readU16();
    lens.setDistortionCorr(readList<LTLensCalibDistortionAttr>(reader, distortionCount));
    lens.setTcaCorr(readList<LTLensCalibTCAAttr>(reader, tcaCount));
    lens.setVignettingCorr(readList<LTLensCalibVignettingAttr>(reader, vignettingCount));
    return lens;
}

} // namespace lenticor::detail
