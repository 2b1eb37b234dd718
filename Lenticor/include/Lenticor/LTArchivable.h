#pragma once

#include <Lenticor/Export.h>

#include <cstdint>
#include <optional>
#include <vector>

// Root of everything in the catalogue that has a byte form. The bare base
// class has none: representData() gives no data. Subclasses return their
// fixed little-endian layout, or no data when the object cannot be encoded
// (a count or length beyond the format's 16-bit fields).
class LENTICOR_EXPORT LTArchivable {
public:
    LTArchivable() = default;
    virtual ~LTArchivable();
    LTArchivable(const LTArchivable&) = default;
    LTArchivable& operator=(const LTArchivable&) = default;
    LTArchivable(LTArchivable&&) = default;
    LTArchivable& operator=(LTArchivable&&) = default;

    // A new buffer with the object's byte form; never changes the object.
    virtual std::optional<std::vector<std::uint8_t>> representData() const;
};
