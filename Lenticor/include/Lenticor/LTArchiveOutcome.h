#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What became of one archive write (LTLenticor::archiveLensesWithOutcome).
// Every status but Written means the file at the path was not touched: a
// previous archive there is still whole and unchanged.
enum class LTArchiveStatus : std::int32_t {
    Written,        // the path now holds exactly the given lenses
    NoPath,         // the path is absent or empty text
    TooManyLenses,  // more than 65535 lenses
    TooManyModels,  // a lens holds more than 65535 models of one kind
    TextTooLong,    // a lens's maker + "#;" + model exceeds 65535 bytes of UTF-8
    InvalidText,    // a maker or model is not valid UTF-8 or holds a NUL byte,
                    // so readers would drop or cut the lens
    TooLarge,       // the index or the lens data would need offsets beyond 32 bits
    WriteFailed,    // the file system refused (missing directory, no space, ...)
};

struct LTArchiveOutcome {
    LTArchiveStatus status = LTArchiveStatus::Written;
    // One sentence for people; empty when written.
    std::string message;
    // Position in the given list (from 0) of the lens that was refused, for the
    // statuses that concern one lens.
    std::optional<std::size_t> lensIndex;

    bool written() const { return status == LTArchiveStatus::Written; }
};
