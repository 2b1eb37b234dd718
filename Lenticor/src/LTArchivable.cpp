/*
 * Supplies the fallback for types without a byte form: no data, rather than empty data.
 */
#include <Lenticor/LTArchivable.h>

LTArchivable::~LTArchivable() = default;

std::optional<std::vector<std::uint8_t>> LTArchivable::representData() const { return std::nullopt; }
