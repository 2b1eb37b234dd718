#pragma once

#include <Lenticor/Export.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLens.h>

#include <memory>
#include <optional>
#include <string>

// What a raw file tells about the lens it was shot with. Text as the file
// gives it; empty when absent, numbers 0 when unknown.
struct LTShot {
    std::string cameraMaker;
    std::string cameraModel;
    std::string lensMaker;
    std::string lensModel;
    float focalLength = 0;  // mm
    float fNumber = 0;
};

// The catalogue's lens for a shot.
struct LTLensMatch {
    LTLens lens;             // the whole record, with the catalogue's names
    double confidence = 0;   // in (0, 1]: how surely the names and numbers point at it
    LTLensFit fit;           // how the lens was calibrated (defaults without a companion file)
};

struct LTMatchResult {
    std::optional<LTLensMatch> match;
    // The shot's camera as the catalogue knows it, whether or not a lens was found.
    std::optional<LTCameraFit> camera;
    // Why there is no lens, one sentence; empty with a match.
    std::string reason;
};

// Finds the lens a shot was taken with, beside the catalogue's name lookup
// (LTLenticor::findLensWithLensMaker), which it neither uses nor changes. It
// reads the numbers in lens names (focal range, widest aperture) and checks
// them against the records and the shot, knows makers' spellings, and refuses
// rather than guesses: a candidate whose range misses the shot, which opens
// less wide than the shot was taken at, or whose name lacks a version mark the
// shot's name carries ("II", "WR", "IS", ...) is no answer.
//
// The archive's index and its companion file (LTCatalogueContextPath) are read
// once, when the matcher opens; lens records are read as a match needs them.
// Matching is const and may run on several threads at once.
class LENTICOR_EXPORT LTLensMatcher {
public:
    // Nothing when the archive cannot be read. Without a usable companion
    // (none, or one that is damaged, of another format version, not a
    // regular file, or written for another archive: see contextProblem())
    // mounts and cameras are unknown and calibrations take their defaults. A
    // FIFO or device at the companion's path is refused, never waited on.
    static std::optional<LTLensMatcher> open(const std::string& archivePath);

    LTLensMatcher(LTLensMatcher&&) noexcept;
    LTLensMatcher& operator=(LTLensMatcher&&) noexcept;
    ~LTLensMatcher();

    LTMatchResult match(const LTShot& shot) const;

    // True when a companion file fitting the archive was read.
    bool hasContext() const;
    // Why the companion file beside the archive was not used, one sentence
    // naming it; nothing when it was used or when there is none.
    std::optional<std::string> contextProblem() const;

private:
    struct State;
    explicit LTLensMatcher(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
