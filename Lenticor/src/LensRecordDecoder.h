#pragma once

#include <Lenticor/LTLens.h>

namespace lenticor::detail {

class StdioReader;

// Decodes the lens record at the reader's position: exactly as many bytes as
// its three counts call for, missing bytes reading as zeros. Maker and model
// are left absent; they come from the index. A count of 0 leaves its list absent.
LTLens decodeLensRecord(StdioReader& reader);

} // namespace lenticor::detail
