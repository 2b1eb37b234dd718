#pragma once
// Reads a mosaic DNG of the ground truth back through our develop object and
// says what differs from what was written: the pattern, the levels, the
// balance (it must be 1 1 1) or the samples.

#include "DngWriter.h"

#include <filesystem>
#include <string>

namespace bench {

// Empty when the file at `path` reads back as `written` describes it.
std::string mosaicReadBackFault(const std::filesystem::path& path, const tests::helpers::DngDescription& written);

}  // namespace bench
