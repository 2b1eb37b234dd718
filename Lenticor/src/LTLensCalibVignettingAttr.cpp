/*
 * Serialises one vignetting record, which puts aperture and distance between focal length and
 * terms; the fields must add up to byteSize, which LTLens::recordSize counts.
 */
#include <Lenticor/LTLensCalibVignettingAttr.h>

#include "ByteWriter.h"

using namespace lenticor::detail;

std::optional<std::vector<std::uint8_t>> LTLensCalibVignettingAttr::representData() const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(byteSize);
    appendI32(bytes, model_);
    appendF32(bytes, focal_);
    appendF32(bytes, aperture_);
    appendF32(bytes, distance_);
    appendTerms(bytes, terms_, termCount);
    return bytes;
}
