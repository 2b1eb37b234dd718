/*
 * Serialises one TCA record in fixed order; LTLens::recordSize counts byteSize for it, so the
 * fields must add up to that.
 */
#include <Lenticor/LTLensCalibTCAAttr.h>

#include "ByteWriter.h"

using namespace lenticor::detail;

std::optional<std::vector<std::uint8_t>> LTLensCalibTCAAttr::representData() const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(byteSize);
    appendI32(bytes, model_);
    appendF32(bytes, focal_);
    appendTerms(bytes, terms_, termCount);
    return bytes;
}
