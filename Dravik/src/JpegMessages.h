#pragma once

#include <cstdint>

namespace dravik::detail {

// Warnings of the JPEG library on the calling thread.
struct JpegWarnings {
    std::uint64_t all = 0;
    // Of these, the compressed data ending before the picture did.
    std::uint64_t dataEnded = 0;
};

// The JPEG library inside the decoder would print its warnings ("Corrupt JPEG
// data", "Premature end of JPEG file") on stderr, and the decoder keeps no
// count of them. Every JPEG error manager the decoder sets up is routed here
// instead (the link wraps jpeg_std_error): nothing is printed, and the warnings
// are counted per thread, the decoder running on its caller's thread.
JpegWarnings jpegWarningsOnThisThread();

} // namespace dravik::detail
