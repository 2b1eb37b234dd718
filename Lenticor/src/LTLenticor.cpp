/*
 * Writes, searches, lists and verifies the lens archive at one path. Writing builds the whole
 * archive in memory and only then replaces the file. The lookups and listings each open an
 * ArchiveIndexReader of their own, so calls share nothing but the path. Exceptions do not leave
 * these writing, lookup and listing calls: they become a failed outcome or an empty optional.
 */
#include <Lenticor/LTLenticor.h>

#include <Common/AtomicFile.h>

#include "ArchiveBuilder.h"
#include "ArchiveIndexReader.h"
#include "ArchiveVerifier.h"
#include "MakerCollation.h"
#include "NameLookup.h"

#include <exception>
#include <set>
#include <utility>

using namespace lenticor::detail;

LTLenticor::LTLenticor(std::optional<std::string> lcpFile) : lcpFile_(std::move(lcpFile)) {}

// Drops the outcome; a caller that must know whether the file was written needs
// archiveLensesWithOutcome.
void LTLenticor::archiveLenses(const std::vector<LTLens>& lenses) const { (void)archiveLensesWithOutcome(lenses); }

LTArchiveOutcome LTLenticor::archiveLensesWithOutcome(const std::vector<LTLens>& lenses) const {
    if (!lcpFile_ || lcpFile_->empty())
        return {LTArchiveStatus::NoPath, "no archive path is set", std::nullopt};
    // C file functions end a path at the first NUL, so such a path would name a different file.
    if (lcpFile_->find('\0') != std::string::npos)
        return {LTArchiveStatus::WriteFailed, "the archive path holds a NUL character", std::nullopt};
    try {
        std::vector<std::uint8_t> bytes;
        LTArchiveOutcome outcome = buildArchive(lenses, bytes);
        // Returns before the replacement, so lenses that cannot be archived leave an existing file
        // as it is.
        if (!outcome.written()) return outcome;
        std::string error;
        if (!common::replaceFileAtomically(*lcpFile_, bytes, error))
            return {LTArchiveStatus::WriteFailed, std::move(error), std::nullopt};
        return outcome;
    } catch (const std::exception&) {
        // Only allocation can throw here, before the target is touched.
        return {LTArchiveStatus::WriteFailed, "not enough memory to build the archive", std::nullopt};
    }
}

std::optional<LTLens> LTLenticor::findLensWithLensMaker(const std::optional<std::string>& lensMaker,
                                                        const std::optional<std::string>& lensModel) const {
    try {
        ArchiveIndexReader reader(lcpFile_);
        if (!reader.isOpen()) return std::nullopt;
        const std::optional<ArchiveEntry> best = bestEntryFor(reader, lensMaker, lensModel);
        // The same empty result stands for no match and for an archive that does not open.
        if (!best) return std::nullopt;
        return reader.readLens(*best);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> LTLenticor::allMakers() const {
    try {
        ArchiveIndexReader reader(lcpFile_);
        if (!reader.isOpen()) return std::nullopt;
        std::set<std::string> distinct;
        while (auto entry = reader.nextEntry()) distinct.insert(std::move(entry->maker));
        std::vector<std::string> makers(std::make_move_iterator(distinct.begin()),
                                        std::make_move_iterator(distinct.end()));
        // The set has removed duplicates but sorts by byte value; this puts the makers in
        // collation order.
        sortByCollation(makers);
        return makers;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<LTLensEntry>> LTLenticor::lensesWithMaker(const std::optional<std::string>& maker) const {
    try {
        ArchiveIndexReader reader(lcpFile_);
        if (!reader.isOpen()) return std::nullopt;
        std::vector<LTLensEntry> lenses;
        // Tested after opening, so a missing maker gives an empty list only if the archive opens,
        // and nothing otherwise.
        if (!maker) return lenses;
        std::set<std::string> listedModels;
        while (auto entry = reader.nextEntry()) {
            // Makers must be equal byte for byte. Of several entries with the same model the first
            // one is listed, and the list keeps the order of the index.
            if (entry->maker != *maker || listedModels.contains(entry->model)) continue;
            // The model is copied here because the next line moves it out of the entry.
            listedModels.insert(entry->model);
            lenses.push_back({entry->lensStart, entry->lensSize, std::move(entry->maker), std::move(entry->model)});
        }
        return lenses;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

LTArchiveVerification LTLenticor::verifyArchive() const { return verifyArchiveFile(lcpFile_); }
