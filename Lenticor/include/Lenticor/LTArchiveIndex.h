#pragma once

#include <Lenticor/Export.h>
#include <Lenticor/LTArchivable.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One entry of the archive index: where a lens record sits in the lens data
// block and the lens's text form (maker + "#;" + model, UTF-8).
//
// Byte form, 10 + L bytes little-endian: uint32 lensStart, uint32 lensSize,
// uint16 L, then the L bytes of readableContent without a terminator.
class LENTICOR_EXPORT LTArchiveIndex : public LTArchivable {
public:
    // The 16-bit length field holds at most this many bytes of text.
    static constexpr std::size_t maxTextBytes = 65535;

    // The entry's byte form, or no data when readableContent is longer than
    // maxTextBytes.
    std::optional<std::vector<std::uint8_t>> representData() const override;

    std::uint32_t lensStart() const { return lensStart_; }
    void setLensStart(std::uint32_t value) { lensStart_ = value; }
    std::uint32_t lensSize() const { return lensSize_; }
    void setLensSize(std::uint32_t value) { lensSize_ = value; }
    const std::string& readableContent() const { return readableContent_; }
    void setReadableContent(std::string text) { readableContent_ = std::move(text); }

private:
    std::uint32_t lensStart_ = 0;
    std::uint32_t lensSize_ = 0;
    std::string readableContent_;
};
