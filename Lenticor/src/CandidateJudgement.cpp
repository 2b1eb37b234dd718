#include "CandidateJudgement.h"

#include <algorithm>
#include <cmath>

namespace lenticor::detail {
namespace {

bool holds(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The candidate's focal range and widest apertures: from its name, else from
// its record.
struct Ranges {
    std::optional<float> shortest, longest, widest, widestAtLongest;
};
Ranges rangesOf(const CandidateLens& candidate) {
    Ranges ranges;
    const auto& numbers = candidate.name.numbers;
    if (numbers.shortestFocal) {
        ranges.shortest = numbers.shortestFocal;
        ranges.longest = numbers.longestFocal;
    } else if (candidate.minFocal > 0) {
        ranges.shortest = candidate.minFocal;
        ranges.longest = candidate.maxFocal > 0 ? candidate.maxFocal : candidate.minFocal;
    }
    if (numbers.widestAperture) {
        ranges.widest = numbers.widestAperture;
        ranges.widestAtLongest = numbers.widestApertureAtLongest;
    } else if (candidate.minAperture > 0) {
        ranges.widest = candidate.minAperture;
    }
    return ranges;
}

} // namespace

bool sameNameNumber(float a, float b) { return std::fabs(a - b) <= std::max(0.06f, 0.012f * std::max(a, b)); }

Judgement judgeCandidate(const ShotLensName& shot, const CandidateLens& candidate) {
    Judgement judgement;

    // The maker the shot names made it, or the candidate's name says it is of
    // that brand ("Panasonic" lists its "Leica DG" lenses).
    if (!shot.brand.empty() && candidate.makerKey != shot.brand && !holds(candidate.name.words, shot.brand))
        return judgement;

    // The numbers of both names agree where both give them.
    const auto& numbers = shot.name.numbers;
    const Ranges ranges = rangesOf(candidate);
    double score = 0;
    if (numbers.shortestFocal && ranges.shortest) {
        if (!sameNameNumber(*numbers.shortestFocal, *ranges.shortest) ||
            !sameNameNumber(*numbers.longestFocal, *ranges.longest))
            return judgement;
        score += 3;
    }
    if (numbers.widestAperture && ranges.widest) {
        if (!sameNameNumber(*numbers.widestAperture, *ranges.widest)) return judgement;
        if (ranges.widestAtLongest && *numbers.widestApertureAtLongest != *numbers.widestAperture &&
            *ranges.widestAtLongest != *ranges.widest &&
            !sameNameNumber(*numbers.widestApertureAtLongest, *ranges.widestAtLongest))
            return judgement;
        score += 1;
    }

    // Part numbers and Sigma's lines and years tell versions apart outright.
    const auto& mine = candidate.name;
    // A part number names one version: a lens with another is another lens.
    // One without it may be the same when the rest of the name, maker
    // included, says so (checked below).
    const bool partNumberUnconfirmed = !shot.name.partNumber.empty() && mine.partNumber.empty();
    if (!shot.name.partNumber.empty() && !partNumberUnconfirmed) {
        if (shot.name.partNumber != mine.partNumber) return judgement;
        score += 4;
    }
    if (!shot.name.line.empty() && !mine.line.empty()) {
        if (shot.name.line != mine.line) return judgement;
        score += 1;
    }
    if (!shot.name.lineYear.empty() && !mine.lineYear.empty() && shot.name.lineYear != mine.lineYear) return judgement;

    // Words: a version mark the shot's name carries and the candidate's lacks
    // names another lens; so does one only the candidate carries, unless the
    // shot's name is too short to be held to what it leaves out (Olympus
    // writes "M.12-100mm F4.0" for the "M.Zuiko Digital ED 12-100mm f/4.0 IS
    // Pro"; a name of numbers alone says nothing of versions).
    int matched = 0, missing = 0;
    for (const auto& word : shot.words) {
        if (holds(candidate.words, word)) {
            ++matched;
        } else {
            if (isVersionMark(word)) return judgement;
            ++missing;
        }
    }
    const bool detailedName = shot.words.size() >= 2;
    double extraWeight = 0;
    if (!shot.words.empty())
        for (const auto& word : candidate.words)
            if (!holds(shot.words, word)) {
                const bool versionMark = isVersionMark(word) && !isOftenOmittedMark(word);
                if (detailedName && versionMark) return judgement;
                // A name without "II" most likely means the first version.
                extraWeight += versionMark ? 1.5 : 0.5;
            }
    score += 2.0 * matched - 1.0 * missing - extraWeight;

    if (!shot.brand.empty() && candidate.makerKey == shot.brand) score += 1;
    if (shot.brand.empty() && candidate.makerKey == shot.cameraMakerKey) score += 1;

    if (partNumberUnconfirmed && (missing > 0 || shot.brand.empty() || candidate.makerKey != shot.brand))
        return judgement;

    judgement.fits = true;
    judgement.score = score;
    const double words = static_cast<double>(matched + missing);
    // A name of numbers alone leaves the lens half told.
    judgement.nameEvidence = words > 0 ? matched / words : 0.5;
    if (!shot.name.partNumber.empty() && shot.name.partNumber == mine.partNumber) judgement.nameEvidence = 1.0;
    return judgement;
}

} // namespace lenticor::detail
