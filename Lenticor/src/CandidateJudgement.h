#pragma once
// How well one catalogue lens fits the lens name a shot gives: the numbers of
// both names must agree, the maker must be the one the shot names, and no
// version mark may be on one side only; among the lenses that pass, shared
// words, part numbers and lines rank them.

#include "LensNameWords.h"

#include <optional>
#include <string>

namespace lenticor::detail {

// The shot's lens name, read once.
struct ShotLensName {
    LensNameWords name;
    // The firm the shot says made the lens: a maker named in the model ("TAMRON
    // 10-24mm", "LEICA DG ...", "NIKKOR Z ...") or else its lens maker; empty
    // when neither says.
    std::string brand;
    // The camera maker's key: first-party lenses win ties when no brand is named.
    std::string cameraMakerKey;
    // The words that count in comparisons: no maker names, no filler words.
    std::vector<std::string> words;
};

// One catalogue lens as far as judging needs it.
struct CandidateLens {
    std::string makerKey;
    LensNameWords name;
    std::vector<std::string> words;  // as ShotLensName::words
    // The record's ranges (0 when unknown).
    float minFocal = 0, maxFocal = 0, minAperture = 0;
};

struct Judgement {
    bool fits = false;
    double score = 0;        // higher is better; only among lenses that fit
    double nameEvidence = 0; // in [0, 1]: how much of the shot's name the lens accounts for
                             // (0.5 for a name of numbers alone)
};

// The words of `words` that say which lens it is: maker names (`isMakerWord`)
// and filler words left out.
template <class IsMakerWord>
std::vector<std::string> telling(const std::vector<std::string>& words, IsMakerWord isMakerWord) {
    std::vector<std::string> kept;
    for (const auto& word : words)
        if (!isFillerWord(word) && !isMakerWord(word)) kept.push_back(word);
    return kept;
}

Judgement judgeCandidate(const ShotLensName& shot, const CandidateLens& candidate);

// True when two focal lengths (or f-numbers) in names mean the same: "18.0" and
// "18", "42.5" and "42.5", within rounding.
bool sameNameNumber(float a, float b);

} // namespace lenticor::detail
