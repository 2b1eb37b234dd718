/*
 * Builds a benchmark DNG description by resizing the test helpers' Bayer one and refilling its
 * samples.
 */
#include "SyntheticDng.h"

#include "DngFixtures.h"

namespace bench {

tests::helpers::DngDescription syntheticBayerDng(std::uint32_t width, std::uint32_t height) {
    tests::helpers::DngDescription d = tests::helpers::bayerDng();
    d.width = width;
    d.height = height;
    d.samples.resize(static_cast<std::size_t>(width) * height);
    // The ramp wraps, so sample 15999 holds 15999 and sample 16000 holds 0.
    for (std::size_t i = 0; i < d.samples.size(); ++i) d.samples[i] = static_cast<std::uint16_t>(i % 16000);
    return d;
}

} // namespace bench
