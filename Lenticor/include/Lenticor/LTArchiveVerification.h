#pragma once

#include <Lenticor/Export.h>
#include <Lenticor/LTLens.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What LTLenticor::verifyArchive found. The queries read whatever they are
// given (missing bytes as zeros), so a program checks the whole file first
// and refuses one that is not exactly what archiveLenses writes, with
// numbers a lens can have.
enum class LTArchiveVerificationStatus : std::int32_t {
    Valid,            // a whole archive whose every lens is plausible
    NoPath,           // the path is absent or empty text
    Unreadable,       // missing, a directory, not a regular file, or the system refused to read it
    NotAnArchive,     // shorter than the 6-byte header, or a format version other than 1
    Truncated,        // the file ends inside the index or inside a lens record the index places
    DamagedIndex,     // the index length, entry count and entries disagree
    DamagedRecord,    // an entry's start or size disagrees with the entry before it, with the
                      // record's own model counts, or with 32-bit file offsets
    InvalidName,      // an entry's text is not valid UTF-8, holds a NUL byte, or is not one
                      // maker and one model joined by a single "#;"
    ImplausibleValue, // a focal length, aperture, distance, model code or term that is not a
                      // finite number within the limits below
    TrailingData,     // bytes after the last lens record (or after the header of an empty archive)
};

// What verifyArchive takes as plausible. A focal length or aperture of 0 means
// unknown (lensfun's database leaves some out) and passes; so does a distance
// of 0. Lensfun's own database stays far inside these bounds.
inline constexpr float LTSmallestPlausibleFocal = 0.5f;       // mm
inline constexpr float LTLargestPlausibleFocal = 10000.0f;    // mm
inline constexpr float LTSmallestPlausibleAperture = 0.5f;    // f-number
inline constexpr float LTLargestPlausibleAperture = 1000.0f;  // f-number
inline constexpr float LTLargestPlausibleDistance = 100000.0f; // m
// Largest magnitude of a correction model's coefficient.
inline constexpr float LTLargestPlausibleTerm = 1000.0f;
// Model codes are small non-negative numbers.
inline constexpr std::int32_t LTLargestPlausibleModelCode = 255;

struct LTArchiveVerification {
    LTArchiveVerificationStatus status = LTArchiveVerificationStatus::Valid;
    // One sentence for people ("damaged lens archive: ..."); empty when valid.
    std::string message;
    // Position in the index (from 0) of the lens at fault, for the statuses
    // that concern one lens.
    std::optional<std::size_t> lensIndex;
    // How many lenses a valid archive holds.
    std::size_t lensCount = 0;

    bool valid() const { return status == LTArchiveVerificationStatus::Valid; }
};

// Why the numbers of `lens` are not plausible by the limits above, in a few
// words ("minFocal is 1e+30, not 0 or 0.5 to 10000 mm"), or nothing: what
// verifyArchive checks of every lens record. Names are not looked at. A
// program that writes archives checks its lenses with it first, so that it
// never writes an archive that verification refuses.
LENTICOR_EXPORT std::optional<std::string> LTLensPlausibilityProblem(const LTLens& lens);
