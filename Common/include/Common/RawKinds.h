#pragma once

#include <cstdint>

// Named values for the kinds a develop object reports as bare numbers: what
// unpack handed out (its rawDataType) and the decoder's colour-filter codes
// with a meaning of their own (its filters). The public properties keep their
// integer types; internal code compares against these names.
namespace common {

enum RawDataType : std::int32_t {
    kMosaicRawData = 0,        // single-channel colour-filter mosaic (Bayer and the like, or monochrome)
    kXTransMosaicRawData = 1,  // the same mosaic of an X-Trans sensor
    kFourChannelRawData = 2,   // a four-channel image: linear data, no mosaic
};

enum FilterCode : std::uint64_t {
    kNoColourFilter = 0,     // no mosaic: monochrome or already-interpolated data
    kFullPatternTable = 1,   // the 16 x 16 table of cfaData, anchored at the sensor's corner
    kXTransPattern = 9,      // the 6 x 6 table of xtransData
};

} // namespace common
