#pragma once

#include <Dravik/DVKSensorDataReport.h>

#include "CountingDatastream.h"
#include "JpegMessages.h"

#include <cstdint>

namespace dravik::detail {

// What the decoder read and complained of during one unpack, and the number
// of samples it filled.
struct UnpackTally {
    ReadTally reads;
    std::uint64_t samples = 0;
    std::uint32_t dataErrors = 0;
    JpegWarnings jpeg;
};

// Bytes asked past the end of the file that no loader's read-ahead explains:
// the largest block a loader reads ahead is 16 KiB.
inline constexpr std::uint64_t kMissingDataThreshold = 64 * 1024;

// Fewer bytes read than one per this many samples is no picture: a lossless
// coder spends a bit per sample at the least, and even a lossy one on a dark
// frame spends a few bits per 8 x 8 block and colour, some 1/200 byte a sample.
// A loader that finds no data where the file says it is gives up without a
// word, reading next to nothing.
inline constexpr std::uint64_t kSamplesPerByteAtMost = 1024;

// Whether the unpacked buffer holds a picture, and why not.
DVKSensorDataReport judgeSensorData(const UnpackTally& tally);

} // namespace dravik::detail
