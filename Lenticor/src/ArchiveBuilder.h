#pragma once

#include <Lenticor/LTArchiveOutcome.h>
#include <Lenticor/LTLens.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lenticor::detail {

// Sizes of one lens in the archive: its record and its index text.
struct LensFootprint {
    std::uint64_t recordBytes = 0;
    std::uint64_t textBytes = 0;
};

// The first limit of the archive format that lenses of these sizes break
// (lens count, index length, lens data below 4 GiB, every record start within
// 32-bit file offsets), or nothing when the archive fits. Per-lens limits are
// the caller's: each text must already be within 65535 bytes.
std::optional<LTArchiveOutcome> checkArchiveTotals(std::span<const LensFootprint> lenses);

// Builds the whole archive file for `lenses` into `bytes`. Refuses, with
// `bytes` left empty, any lens or list beyond the format's limits, and any
// maker or model that readers would drop or cut (not UTF-8, or holding NUL).
LTArchiveOutcome buildArchive(const std::vector<LTLens>& lenses, std::vector<std::uint8_t>& bytes);

} // namespace lenticor::detail
