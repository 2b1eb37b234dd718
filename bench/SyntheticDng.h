#pragma once
// The synthetic Bayer DNG of the develop benchmarks: width x height samples of
// the test helpers' Bayer description holding a ramp of values, so that both
// the develop object's benchmark and the whole road's read the same kind of file.

#include "DngWriter.h"

#include <cstdint>

namespace bench {

tests::helpers::DngDescription syntheticBayerDng(std::uint32_t width, std::uint32_t height);

} // namespace bench
