#pragma once

#include <Lenticor/Export.h>
#include <Lenticor/LTArchiveOutcome.h>
#include <Lenticor/LTArchiveVerification.h>
#include <Lenticor/LTLens.h>
#include <Lenticor/LTLensEntry.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The lens catalogue: one archive file, written whole and queried by name.
//
// The object holds only the path. Every call opens the file itself, works and
// closes it on every path, so the archive may be replaced at any time. Queries
// may run on any number of threads at once, also while another thread (or
// process) rewrites the archive: each sees the old or the new archive whole.
// Do not change the path while another thread uses the same object.
//
// Archive layout, little-endian, no padding:
//   uint16 format version (1), uint32 index length (0 for no lenses),
//   index block: uint16 entry count, then one LTArchiveIndex byte form per lens,
//   lens data block: the LTLens records back to back, in index order.
// A lens record sits at file offset 6 + index length + its lensStart.
class LENTICOR_EXPORT LTLenticor {
public:
    // The 16-bit entry count of the index holds at most this many lenses.
    static constexpr std::size_t maxLenses = 65535;

    // A catalogue on the archive file at `lcpFile` (a UTF-8 path). Neither opens
    // nor checks the file: a missing archive reads as "nothing" until written.
    explicit LTLenticor(std::optional<std::string> lcpFile);

    const std::optional<std::string>& lcpFile() const { return lcpFile_; }
    void setLcpFile(std::optional<std::string> lcpFile) { lcpFile_ = std::move(lcpFile); }

    // Replaces the archive with one holding exactly `lenses`, in order; an empty
    // list writes the 6-byte empty archive. Reports nothing: see
    // archiveLensesWithOutcome for the same write with its outcome.
    void archiveLenses(const std::vector<LTLens>& lenses) const;

    // The same write, telling what happened. The new archive goes to a fresh
    // temporary file beside the target, is flushed to disk and then renamed over
    // the target, so the path holds the whole old or the whole new archive at
    // every moment. Input beyond the format's limits (see LTArchiveStatus) is
    // refused before anything is written; a failed write removes its temporary
    // file. The replaced file keeps its permission bits; a new one gets 0666
    // less the umask.
    LTArchiveOutcome archiveLensesWithOutcome(const std::vector<LTLens>& lenses) const;

    // The lens whose maker and model best match the query, with its models
    // decoded and the catalogue's own names; nothing when the archive cannot be
    // read, is empty, or no entry scores above zero.
    //
    // Each side scores 1.0 when one lowercased name contains the other (an empty
    // name is contained in nothing), otherwise the fuzzy score of the lowercased
    // names (LTFuzzyString, stored name as candidate); the model scores 2.0
    // instead when it equals the stored model exactly. The highest sum wins,
    // the earliest entry on ties. An absent maker or model matches nothing: that
    // side scores 0 for every entry, so the other side alone decides. A stored
    // name left empty by the fuzzy score's normalisation (digits only, say)
    // scores 0 against a query with letters, so it never outranks a real match.
    std::optional<LTLens> findLensWithLensMaker(const std::optional<std::string>& lensMaker,
                                                const std::optional<std::string>& lensModel) const;

    // The distinct makers of the archive (exact text, case kept), sorted by the
    // collation of the process locale: the LC_COLLATE locale set with setlocale,
    // else the LC_ALL, LC_COLLATE or LANG environment variable; the root
    // collation when none names a locale other than "C" or "POSIX". Empty for an
    // empty archive; nothing when the file cannot be read.
    std::optional<std::vector<std::string>> allMakers() const;

    // The lenses whose stored maker equals `maker` exactly, in archive order,
    // the first entry of each distinct model only. Empty when none matches or
    // `maker` is absent; nothing when the file cannot be read.
    std::optional<std::vector<LTLensEntry>> lensesWithMaker(const std::optional<std::string>& maker) const;

    // Checks the whole archive file in one sequential read, beside the
    // queries (which stay as tolerant as ever): the header, the index's length
    // against its entries, each entry's start against the one before it and
    // its size against its record's model counts, the records ending exactly
    // at the end of the file, record starts within 32-bit file offsets, names
    // as archiveLenses writes them, and every number of every lens plausible
    // (see LTArchiveVerification.h). The first fault found is reported. Opens
    // without blocking and reads regular files only, so a FIFO or device at
    // the path is refused, never waited on.
    LTArchiveVerification verifyArchive() const;

private:
    std::optional<std::string> lcpFile_;
};
