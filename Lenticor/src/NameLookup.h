#pragma once

#include "ArchiveIndexReader.h"
#include "PreparedIndexCache.h"

#include <cstddef>
#include <optional>
#include <string>

namespace lenticor::detail {

struct NameLookupSettings {
    // Where prepared indexes are kept between lookups; none prepares anew
    // every time.
    PreparedIndexCache* cache = &preparedIndexCache();
    // The names prepared at once: an index with more is prepared and scored
    // run by run, and is not kept.
    std::size_t runTextBudget = std::size_t{4} << 20;
};

// The entry of the index `reader` has yet to walk that best matches `maker`
// and `model`, as LTLenticor::findLensWithLensMaker ranks them; nothing when
// no entry scores above zero. The index's prepared forms are taken from the
// settings' cache when its entry count and bytes are there, and kept there
// when they decide every entry.
std::optional<ArchiveEntry> bestEntryFor(ArchiveIndexReader& reader, const std::optional<std::string>& maker,
                                         const std::optional<std::string>& model,
                                         const NameLookupSettings& settings = {});

} // namespace lenticor::detail
