#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Fills the integer placeholder of a localized format with `value`. The format
// comes from a resource file, so it is never handed to printf: only integer
// conversions (%d %i %u %ld %lu %lld %llu %zu %qu, with an optional positional
// "1$") and "%%" are understood. The first unpositioned conversion and every
// "%1$..." take `value`; any other conversion has no argument and is kept as written.
std::string formatWithCount(std::string_view format, std::uint64_t value);

} // namespace platform
