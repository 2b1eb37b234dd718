#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tests::helpers {

// The whole content of a file; throws when it cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& file);

} // namespace tests::helpers
