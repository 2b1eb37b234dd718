#include <Lenticor/LTLenticor.h>

#include "ArchiveBuilder.h"
#include "ArchiveIndexReader.h"
#include "AtomicFileWriter.h"
#include "MakerCollation.h"
#include "UnicodeText.h"

#include <Lenticor/LTFuzzyString.h>

#include <exception>
#include <set>
#include <utility>

using namespace lenticor::detail;

namespace {

constexpr double kContainedScore = 1.0;
constexpr double kExactModelScore = 2.0;

// A query name, lowercased once for all entries; absent matches nothing.
struct QueryName {
    explicit QueryName(const std::optional<std::string>& name)
        : present(name.has_value()), exact(name.value_or(std::string())), lower(lowercased(exact)) {}
    bool present;
    std::string exact;
    std::string lower;
};

double containmentOrFuzzy(const std::string& storedLower, const std::string& queryLower) {
    if (contains(storedLower, queryLower) || contains(queryLower, storedLower)) return kContainedScore;
    return LTFuzzyString::scoringString(storedLower, queryLower);
}

double makerScore(const ArchiveEntry& entry, const QueryName& maker) {
    if (!maker.present) return 0.0;
    return containmentOrFuzzy(lowercased(entry.maker), maker.lower);
}

double modelScore(const ArchiveEntry& entry, const QueryName& model) {
    if (!model.present) return 0.0;
    if (entry.model == model.exact) return kExactModelScore;
    return containmentOrFuzzy(lowercased(entry.model), model.lower);
}

} // namespace

LTLenticor::LTLenticor(std::optional<std::string> lcpFile) : lcpFile_(std::move(lcpFile)) {}

void LTLenticor::archiveLenses(const std::vector<LTLens>& lenses) const { (void)archiveLensesWithOutcome(lenses); }

LTArchiveOutcome LTLenticor::archiveLensesWithOutcome(const std::vector<LTLens>& lenses) const {
    if (!lcpFile_ || lcpFile_->empty())
        return {LTArchiveStatus::NoPath, "no archive path is set", std::nullopt};
    if (lcpFile_->find('\0') != std::string::npos)
        return {LTArchiveStatus::WriteFailed, "the archive path holds a NUL character", std::nullopt};
    try {
        std::vector<std::uint8_t> bytes;
        LTArchiveOutcome outcome = buildArchive(lenses, bytes);
        if (!outcome.written()) return outcome;
        std::string error;
        if (!replaceFileAtomically(*lcpFile_, bytes, error))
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
        const QueryName maker(lensMaker);
        const QueryName model(lensModel);

        double bestSum = 0.0;
        std::optional<ArchiveEntry> best;
        while (auto entry = reader.nextEntry()) {
            const double sum = makerScore(*entry, maker) + modelScore(*entry, model);
            // Strictly greater: on equal sums the earliest entry stays.
            if (sum > bestSum) {
                bestSum = sum;
                best = std::move(entry);
            }
        }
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
        if (!maker) return lenses;
        std::set<std::string> listedModels;
        while (auto entry = reader.nextEntry()) {
            if (entry->maker != *maker || listedModels.contains(entry->model)) continue;
            listedModels.insert(entry->model);
            lenses.push_back({entry->lensStart, entry->lensSize, std::move(entry->maker), std::move(entry->model)});
        }
        return lenses;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
