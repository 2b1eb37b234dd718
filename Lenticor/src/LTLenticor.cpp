#include <Lenticor/LTLenticor.h>

#include <Common/AtomicFile.h>

#include "ArchiveBuilder.h"
#include "ArchiveIndexReader.h"
#include "ArchiveVerifier.h"
#include "FuzzyScorer.h"
#include "MakerCollation.h"
#include "UnicodeText.h"

#include <Lenticor/LTFuzzyString.h>

#include <exception>
#include <set>
#include <string_view>
#include <utility>

using namespace lenticor::detail;

namespace {

constexpr double kContainedScore = 1.0;
constexpr double kExactModelScore = 2.0;

// One side of the query, maker or model, lowercased and prepared for the fuzzy
// score once per lookup; the buffers for the stored names are reused from
// entry to entry. An absent name matches nothing.
class QuerySide {
public:
    explicit QuerySide(const std::optional<std::string>& name)
        : present_(name.has_value()), exact_(name ? std::string_view(*name) : std::string_view()),
          lower_(lowercased(exact_)), fuzzy_(lower_) {}

    bool present() const { return present_; }
    bool equals(std::string_view stored) const { return stored == exact_; }

    // 1.0 when either lowercased name contains the other, else the fuzzy score
    // with the stored name as the candidate. A caller with no use for a score
    // of 1.0 or less (`onlyAboveOne`) gets 0.0 instead of the fuzzy score:
    // with fuzziness 0 that never exceeds 1.0. Each query unit scores at most
    // 1.0, so with no more query units than candidate units neither the mean
    // nor the length ratio passes 1 (and rounding, being monotonic, keeps
    // them there); each unit beyond the candidate's length is a miss that adds
    // 1 to the divisor, which outweighs the larger length ratio (the score is
    // then at most 3/4).
    double containmentOrFuzzy(std::string_view stored, bool onlyAboveOne = false) {
        lowercaseInto(stored, storedLower_);
        if (contains(storedLower_, lower_) || contains(lower_, storedLower_)) return kContainedScore;
        if (onlyAboveOne) return 0.0;
        storedNormalised_.assign(storedLower_);
        return fuzzyScore(storedNormalised_, fuzzy_, 0.0, LTFuzzyScoreOptionNone);
    }

private:
    bool present_;
    std::string_view exact_;
    std::string lower_;
    FuzzyQuery fuzzy_;
    std::string storedLower_;
    ScoringText storedNormalised_;
};

// The maker side's score depends on the stored maker alone, and the entries of
// one maker usually follow each other: a run of equal makers is scored once.
class MakerScorer {
public:
    explicit MakerScorer(const std::optional<std::string>& maker) : side_(maker) {}

    double score(std::string_view stored) {
        if (!side_.present()) return 0.0;
        if (scored_ && stored == last_) return lastScore_;
        lastScore_ = side_.containmentOrFuzzy(stored);
        last_.assign(stored);
        scored_ = true;
        return lastScore_;
    }

private:
    QuerySide side_;
    bool scored_ = false;
    std::string last_;
    double lastScore_ = 0.0;
};

// The model side of an entry whose maker scored `makerScore`, when `bestSum`
// is the sum to beat. A fuzzy score (at most 1.0) that could not lift the sum
// above it is left out and given as 0.0: the entry cannot win either way.
double modelScore(const ArchiveEntryView& entry, QuerySide& model, double makerScore, double bestSum) {
    if (!model.present()) return 0.0;
    if (model.equals(entry.model)) return kExactModelScore;
    return model.containmentOrFuzzy(entry.model, makerScore + kContainedScore <= bestSum);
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
        MakerScorer maker(lensMaker);
        QuerySide model(lensModel);

        double bestSum = 0.0;
        std::optional<ArchiveEntry> best;
        ArchiveEntryView entry;
        while (reader.nextEntry(entry)) {
            const double makerSum = maker.score(entry.maker);
            const double sum = makerSum + modelScore(entry, model, makerSum, bestSum);
            // Strictly greater: on equal sums the earliest entry stays.
            if (sum > bestSum) {
                bestSum = sum;
                if (!best) best.emplace();
                best->lensStart = entry.lensStart;
                best->lensSize = entry.lensSize;
                best->maker.assign(entry.maker);
                best->model.assign(entry.model);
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

LTArchiveVerification LTLenticor::verifyArchive() const { return verifyArchiveFile(lcpFile_); }
