#pragma once

#include <Lenticor/Export.h>

#include <cstdint>
#include <string>

// Option bits of LTFuzzyString::scoringString. Other bits are ignored.
// No effect; what the shorter overloads pass.
inline constexpr std::int32_t LTFuzzyScoreOptionNone = 1;
// The score is the summed character score divided by the candidate's length,
// with no further steps. Wins over LTFuzzyScoreOptionWholeLengthRatio.
inline constexpr std::int32_t LTFuzzyScoreOptionPerCandidateLength = 2;
// The length ratio of the final formula is query length / candidate length
// rounded down to a whole number.
inline constexpr std::int32_t LTFuzzyScoreOptionWholeLengthRatio = 4;

// Rates how well a short query matches a candidate text: 1.0 for the same text
// after normalisation, 0.0 for an empty query. Query characters found in order
// in the candidate score, more at the front of the candidate, after a space and
// in the same letter case; characters not found are penalised.
//
// Both texts are normalised first: canonical decomposition, then every
// character other than a cased letter (Ll, Lu, Lt) or U+0020 is dropped, so
// digits, punctuation and accents never count. Lengths and positions are in
// UTF-16 code units. Bytes that are not valid UTF-8 are dropped like symbols.
//
// Cases the general rule leaves open:
// - A candidate that normalises to empty text while the query does not scores
//   0.0 under every option (never an infinity or NaN).
// - A fuzziness above 1 is taken as 1, so a missing character never shrinks
//   the divisor below 1. A NaN fuzziness gives NaN.
//
// Stateless and re-entrant.
class LENTICOR_EXPORT LTFuzzyString {
public:
    // fuzziness 0.0, options LTFuzzyScoreOptionNone.
    static double scoringString(const std::string& candidate, const std::string& query);
    // options LTFuzzyScoreOptionNone.
    static double scoringString(const std::string& candidate, const std::string& query, double fuzziness);
    // `fuzziness` between 0 and 1 softens the penalty for characters not found.
    static double scoringString(const std::string& candidate, const std::string& query, double fuzziness,
                                std::int32_t options);
};
