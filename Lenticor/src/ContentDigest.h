#pragma once

#include <cstdint>
#include <span>

namespace lenticor::detail {

// A 64-bit digest of `bytes` that any changed, dropped, added or moved byte
// changes: eight bytes mixed in by one multiplication, four lanes at once so
// that the multiplications do not wait for one another (several GB/s). It
// tells damaged or different files apart cheaply; it is no guard against
// someone forging a file.
std::uint64_t contentDigest(std::span<const std::uint8_t> bytes);

} // namespace lenticor::detail
