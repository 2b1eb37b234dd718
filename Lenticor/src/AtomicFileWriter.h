#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lenticor::detail {

// Replaces the file at `path` with `bytes` in one rename: the bytes go to a new
// temporary file in the same directory, are flushed to disk, and the temporary
// then takes the target's name. On any failure the temporary is removed and
// the target is left as it was; `error` then tells why.
bool replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

} // namespace lenticor::detail
