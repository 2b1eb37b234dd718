#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lenticor::detail {

// A regular file's bytes, or why there are none.
struct WholeFile {
    std::optional<std::vector<std::uint8_t>> bytes;
    // Set when `bytes` is not: what follows the path in a sentence ("does
    // not exist", "is a directory", "is a FIFO, not a regular file", "is
    // larger than ...", "cannot be read: " and the system's reason).
    std::string problem;
    // True when nothing at all stands at the path.
    bool missing = false;
};

// Reads the regular file at `path` whole, opened without blocking so that a
// FIFO or device at the path is refused at once, never waited on. A file of
// more than `largest` bytes is not read.
WholeFile readWholeRegularFile(const std::string& path, std::uint64_t largest);

} // namespace lenticor::detail
