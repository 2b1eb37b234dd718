#pragma once

#include <cstdint>
#include <string>

// What became of one preview extraction (DVKRawDevelop::saveEmbeddedJPEGWithOutcome
// and DVKRawDevelop::unpackThumbFromRawFileWithOutcome). Every status but
// Written means that no file was touched: an earlier preview and companion
// at the paths are still whole and unchanged.
enum class DVKPreviewStatus : std::int32_t {
    Written,          // the preview is at the path; see companion for its companion
    NoPath,           // the preview path is absent, empty text or holds a NUL
    NoRawFile,        // no raw file is open (setup failed or never ran, or cleanup() ran)
    CannotOpenRaw,    // the raw file is missing, no regular file, unreadable, or no raw
                      // file the decoder can open
    NoPreview,        // the raw file holds no preview the decoder can unpack
    AlreadyExtracted, // the preview of this opened file was extracted before: the
                      // decoder hands it out once per opened file
    UnwritableKind,   // the decoder holds a preview of a kind it cannot write
    PathIsRawFile,    // the preview path is the raw file being read, by some name
    WriteFailed,      // the preview (or its companion, which goes with it) could not
                      // be written: missing directory, full disk, a directory or a
                      // device at the path, ...
};

// The orientation companion of a written preview.
enum class DVKCompanionStatus : std::int32_t {
    NotWritten,  // no companion: none asked for (the class method), or no preview written
    Written,     // the four bytes are at companionPath
    Skipped,     // left alone, companionMessage says why: the path is the preview
                 // itself (no extension), the raw file being read, or something
                 // other than an earlier companion (a regular file of 4 bytes)
    WriteFailed, // the preview was put in place but the companion could not follow
};

struct DVKPreviewOutcome {
    DVKPreviewStatus status = DVKPreviewStatus::NoPath;
    // One sentence for people naming the file and the cause (the system's
    // reason where there is one); empty when written.
    std::string message;

    DVKCompanionStatus companion = DVKCompanionStatus::NotWritten;
    // The companion's path once it was considered; empty otherwise.
    std::string companionPath;
    // Why the companion was skipped or failed; empty otherwise.
    std::string companionMessage;

    bool written() const { return status == DVKPreviewStatus::Written; }
};
