#pragma once

#include <Lenticor/LTArchiveVerification.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lenticor::detail {

// Bytes handed out front to back, once.
class SequentialSource {
public:
    virtual ~SequentialSource() = default;
    // Fills `bytes` with the next bytes; false when the source ends first or fails.
    virtual bool read(std::span<std::uint8_t> bytes) = 0;
    // Why the last read failed, in a few words.
    virtual std::string failure() const = 0;
};

// Verifies an archive of `size` bytes that `source` hands out from its first byte.
LTArchiveVerification verifyArchiveFrom(SequentialSource& source, std::uint64_t size);

// The same on a whole archive in memory.
LTArchiveVerification verifyArchiveBytes(std::span<const std::uint8_t> bytes);

// The same on the file at `path`, opened without blocking; anything but a
// readable regular file is Unreadable.
LTArchiveVerification verifyArchiveFile(const std::optional<std::string>& path);

} // namespace lenticor::detail
