#include "NameLookup.h"

#include "FuzzyScorer.h"
#include "PreparedIndex.h"
#include "UnicodeText.h"

#include <Lenticor/LTFuzzyString.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace lenticor::detail {

namespace {

constexpr double kContainedScore = 1.0;
constexpr double kExactModelScore = 2.0;

// One side of the query, maker or model, lowercased and prepared for the fuzzy
// score once per lookup. An absent name matches nothing.
class QuerySide {
public:
    explicit QuerySide(const std::optional<std::string>& name)
        : present_(name.has_value()), exact_(name ? std::string_view(*name) : std::string_view()),
          lower_(lowercased(exact_)), fuzzy_(lower_) {}

    bool present() const { return present_; }
    bool equals(std::string_view stored) const { return stored == exact_; }

    // 1.0 when either lowercased name contains the other, else the fuzzy score
    // with the stored name as the candidate.
    double containmentOrFuzzy(const PreparedIndex& index, const PreparedIndex::Name& stored) const {
        const std::string_view storedLower = index.lowered(stored);
        if (contains(storedLower, lower_) || contains(lower_, storedLower)) return kContainedScore;
        return fuzzyScore(index.normalised(stored), fuzzy_, 0.0, LTFuzzyScoreOptionNone);
    }

private:
    bool present_;
    std::string_view exact_;
    std::string lower_;
    FuzzyQuery fuzzy_;
};

// The best entry over the runs of an index: the highest sum, the earliest
// entry on equal sums. As that is the greatest (sum, earliest) pair, entries
// may be visited in any order; those of the best-scoring makers come first,
// which lifts the best sum early and lets most other entries go unscored.
//
// A model scores 2.0 when it equals the stored one and at most 1.0 otherwise:
// 1.0 for containment, and a fuzzy score with fuzziness 0 never exceeds 1.0.
// Each query unit scores at most 1.0, so with no more query units than
// candidate units neither the mean nor the length ratio passes 1 (and
// rounding, being monotonic, keeps them there); each unit beyond the
// candidate's length is a miss that adds 1 to the divisor, which outweighs the
// larger length ratio (the score is then at most 3/4). An entry whose maker
// score plus the most its model can add cannot beat the best so far is left
// unscored: rounding is monotonic too, so its sum would not be larger.
class EntryRanking {
public:
    EntryRanking(const std::optional<std::string>& maker, const std::optional<std::string>& model)
        : maker_(maker), model_(model) {}

    // Ranks the entries of `index`, the run that follows those scanned before.
    void scan(const PreparedIndex& index) {
        scoreMakers(index);
        for (const std::uint32_t maker : makerOrder_) {
            const double makerSum = makerScores_[maker];
            // The makers still to come score no higher.
            if (makerSum + kExactModelScore < bestSum_) break;
            for (const std::uint32_t position : index.entriesOf(maker)) {
                const std::size_t at = runStart_ + position;
                if (!canWin(makerSum + kExactModelScore, at)) break;  // later entries of the maker neither
                const PreparedIndex::Entry& entry = index.entries()[position];
                double modelSum = 0.0;
                if (model_.present()) {
                    if (model_.equals(index.stored(entry.model)))
                        modelSum = kExactModelScore;
                    else if (canWin(makerSum + kContainedScore, at))
                        modelSum = model_.containmentOrFuzzy(index, entry.model);
                }
                const double sum = makerSum + modelSum;
                if (canWin(sum, at)) take(index, entry, sum, at);
            }
        }
        runStart_ += index.entries().size();
    }

    std::optional<ArchiveEntry> best() && { return std::move(best_); }

private:
    // The makers' scores, which depend on the stored maker alone, and the
    // makers from the highest score down.
    void scoreMakers(const PreparedIndex& index) {
        const std::size_t count = index.makers().size();
        makerScores_.assign(count, 0.0);
        if (maker_.present())
            for (std::size_t m = 0; m < count; ++m)
                makerScores_[m] = maker_.containmentOrFuzzy(index, index.makers()[m]);
        makerOrder_.resize(count);
        for (std::size_t m = 0; m < count; ++m) makerOrder_[m] = static_cast<std::uint32_t>(m);
        std::stable_sort(makerOrder_.begin(), makerOrder_.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return makerScores_[a] > makerScores_[b]; });
    }

    // Whether the entry at `at` with `sum` would replace the best so far.
    bool canWin(double sum, std::size_t at) const {
        // Nothing scoring 0 is ever an answer.
        return sum > bestSum_ || (best_ && sum == bestSum_ && at < bestAt_);
    }

    void take(const PreparedIndex& index, const PreparedIndex::Entry& entry, double sum, std::size_t at) {
        bestSum_ = sum;
        bestAt_ = at;
        if (!best_) best_.emplace();
        best_->lensStart = entry.lensStart;
        best_->lensSize = entry.lensSize;
        best_->maker.assign(index.stored(index.makers()[entry.maker]));
        best_->model.assign(index.stored(entry.model));
    }

    QuerySide maker_;
    QuerySide model_;
    std::vector<double> makerScores_;
    std::vector<std::uint32_t> makerOrder_;
    std::size_t runStart_ = 0;  // the index position of the run's first entry
    double bestSum_ = 0.0;
    std::size_t bestAt_ = 0;
    std::optional<ArchiveEntry> best_;
};

} // namespace

std::optional<ArchiveEntry> bestEntryFor(ArchiveIndexReader& reader, const std::optional<std::string>& maker,
                                         const std::optional<std::string>& model,
                                         const NameLookupSettings& settings) {
    if (reader.isEmpty()) return std::nullopt;
    EntryRanking ranking(maker, model);
    PreparedIndexCache* const cache = settings.cache;
    if (cache) {
        if (const auto kept = cache->find(reader.entryCount(), reader.indexBlock())) {
            ranking.scan(*kept);
            return std::move(ranking).best();
        }
    }
    for (bool firstRun = true;; firstRun = false) {
        auto run = std::make_shared<PreparedIndex>(reader, settings.runTextBudget);
        ranking.scan(*run);
        if (!run->endsWalk()) continue;
        // Kept only when the whole index came in one run from the block alone.
        if (cache && firstRun && !reader.walkLeftBlock()) {
            run->setSource(reader.entryCount(), reader.indexBlock());
            cache->keep(std::move(run));
        }
        return std::move(ranking).best();
    }
}

} // namespace lenticor::detail
