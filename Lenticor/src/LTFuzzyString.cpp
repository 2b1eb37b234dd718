/*
 * Scores how well a query fits a candidate. Both are first reduced to UTF-16 text of letters and
 * spaces; the query is then walked once from left to right, and each unit is looked for in what
 * the earlier matches left of the candidate. ScoringText keeps the candidate together with a
 * suffix index of its units and reuses its buffers, while FuzzyQuery holds both case forms of each
 * unit, so a match ignores case but the same case earns more. The shorter public overloads fill in
 * a fuzziness of 0.0 and no options, and end in fuzzyScore.
 */
#include <Lenticor/LTFuzzyString.h>

#include "FuzzyScorer.h"
#include "UnicodeText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace lenticor::detail {

namespace {

// A matched character earns 0.1 or 0.2 for its case plus at most one of the two position bonuses,
// so 1.0 is the most it can earn: same case, right after a space. A miss still earns 0.1.
constexpr double kMissScore = 0.1;
constexpr double kOtherCaseScore = 0.1;
constexpr double kSameCaseScore = 0.2;
constexpr double kFrontBonus = 0.6;
constexpr double kAfterSpaceBonus = 0.8;
constexpr double kHalf = 0.5;
constexpr double kStartBonus = 0.15;
constexpr double kStartBonusCeiling = 1.0;

// ICU measures text in 32-bit signed lengths; longer text normalises to nothing.
constexpr std::size_t kLongestText = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());

// The accents that decomposition splits off are marks, not letters, so "é" ends up as "e". Digits,
// punctuation and letters without case, such as CJK ideographs, are dropped too.
bool isKept(UChar32 c) {
    if (c == 0x20) return true;
    const auto category = static_cast<UCharCategory>(u_charType(c));
    return category == U_LOWERCASE_LETTER || category == U_UPPERCASE_LETTER || category == U_TITLECASE_LETTER;
}

// The ASCII characters the normalisation keeps: letters and the space.
constexpr std::array<bool, 128> kKeptAscii = [] {
    std::array<bool, 128> kept{};
    kept[' '] = true;
    for (char c = 'a'; c <= 'z'; ++c) kept[static_cast<std::size_t>(c)] = true;
    for (char c = 'A'; c <= 'Z'; ++c) kept[static_cast<std::size_t>(c)] = true;
    return kept;
}();

// ASCII is its own decomposition and holds one unit per character, so its
// normalisation only drops characters. Writes at most utf8.size() units to
// `out` and returns how many it kept.
std::size_t keepAscii(std::string_view utf8, char16_t* out) {
    std::size_t kept = 0;
    for (const char c : utf8) {
        // Every character is written, but the position advances only past kept ones, so the next
        // character overwrites a dropped one: "50mm f" becomes "mm f".
        out[kept] = static_cast<char16_t>(c);
        // The table has 128 entries, so the bytes must be ASCII; both callers test that first.
        kept += kKeptAscii[static_cast<unsigned char>(c)];
    }
    return kept;
}

void normaliseThroughIcu(std::string_view utf8, std::u16string& out) {
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    // On failure `out` stays as the caller cleared it, and the text counts as empty.
    if (U_FAILURE(status)) return;
    const icu::UnicodeString decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status)) return;

    out.reserve(static_cast<std::size_t>(decomposed.length()));
    for (int32_t i = 0; i < decomposed.length();) {
        // Goes by code point, so that both halves of a surrogate pair are kept or dropped
        // together.
        const UChar32 c = decomposed.char32At(i);
        const int32_t units = U16_LENGTH(c);
        if (isKept(c))
            for (int32_t k = 0; k < units; ++k) out.push_back(decomposed.charAt(i + k));
        i += units;
    }
}

} // namespace

// Returns a string because a case form can be longer than its unit: "ß" in upper case is "SS".
std::u16string caseForm(char16_t unit, bool upper) {
    // ASCII changes case only in A-Z and a-z, one unit for one.
    if (unit < 0x80) {
        const auto c = static_cast<char>(unit);
        if (upper && c >= 'a' && c <= 'z') return std::u16string(1, static_cast<char16_t>(c - 'a' + 'A'));
        if (!upper && c >= 'A' && c <= 'Z') return std::u16string(1, static_cast<char16_t>(c - 'A' + 'a'));
        return std::u16string(1, unit);
    }
    // The root locale keeps scores the same whatever the user's language; Turkish rules, for one,
    // would map "i" to a dotted capital.
    icu::UnicodeString form(static_cast<UChar>(unit));
    if (upper)
        form.toUpper(icu::Locale::getRoot());
    else
        form.toLower(icu::Locale::getRoot());
    return std::u16string(reinterpret_cast<const char16_t*>(form.getBuffer()), static_cast<std::size_t>(form.length()));
}

void normaliseForScoring(std::string_view utf8, std::u16string& out) {
    out.clear();
    if (utf8.size() > kLongestText) return;
    if (!isAscii(utf8)) {
        normaliseThroughIcu(utf8, out);
        return;
    }
    // keepAscii needs room for the whole input, so the text is grown first and then cut to what
    // was kept.
    out.resize(utf8.size());
    out.resize(keepAscii(utf8, out.data()));
}

void ScoringText::assign(std::string_view utf8) {
    if (utf8.size() <= kLongestText && isAscii(utf8)) {
        // Grown only, never shrunk: the spare room past length_ is reused.
        if (buffer_.size() < utf8.size()) buffer_.resize(utf8.size());
        length_ = keepAscii(utf8, buffer_.data());
    } else {
        // Text that is too long also comes this way and ends up empty.
        normaliseForScoring(utf8, buffer_);
        length_ = buffer_.size();
    }
    if (unitsFrom_.size() < length_) unitsFrom_.resize(length_);
    // Rebuilt on each assign, since the old entries describe the previous candidate.
    indexUnits(text(), unitsFrom_.data());
}

// Runs backwards so that out[i] gathers the bits of all units from i to the end: for "aba", out[2]
// has the bit of a, out[1] and out[0] those of a and b. A unit whose bit is missing from out[i]
// cannot occur at i or later. `out` needs room for text.size() entries.
void indexUnits(std::u16string_view text, std::uint64_t* out) {
    std::uint64_t seen = 0;
    for (std::size_t i = text.size(); i-- > 0;) {
        seen |= unitBit(text[i]);
        out[i] = seen;
    }
}

FuzzyQuery::FuzzyQuery(std::string_view utf8) {
    normaliseForScoring(utf8, text_);
    lowerForms_.reserve(text_.size());
    upperForms_.reserve(text_.size());
    for (const char16_t unit : text_) {
        lowerForms_.push_back(caseForm(unit, false));
        upperForms_.push_back(caseForm(unit, true));
        allSingle_ = allSingle_ && lowerForms_.back().size() == 1 && upperForms_.back().size() == 1;
    }
    // A single form of several units leaves lower_, upper_ and bits_ empty for the whole query;
    // only lowerForms_ and upperForms_ serve then.
    if (!allSingle_) return;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        lower_.push_back(lowerForms_[i][0]);
        upper_.push_back(upperForms_[i][0]);
        bits_.push_back(unitBit(lower_[i]) | unitBit(upper_[i]));
    }
}

std::size_t FuzzyQuery::findForms(std::u16string_view candidate, std::size_t i, std::size_t from) const {
    // npos is the largest size_t, so the minimum is the nearer hit, and npos only when neither
    // form occurs.
    return std::min(candidate.find(lowerForms_[i], from), candidate.find(upperForms_[i], from));
}

double fuzzyScore(const ScoringTextView& scoringText, const FuzzyQuery& query, double fuzziness,
                  std::int32_t options) {
    const std::u16string_view candidate = scoringText.text();
    const std::u16string_view text = query.text();
    // Comes before the tests for empty text, so two texts that both reduce to nothing score 1.0.
    if (candidate == text) return 1.0;
    if (text.empty()) return 0.0;
    // Every length ratio below divides by the candidate's length.
    if (candidate.empty()) return 0.0;

    // Above 1 a missing character would shrink the divisor, down to zero and below.
    const double fuzz = std::min(fuzziness, 1.0);
    double total = 0.0;
    double fuzzDivisor = 1.0;
    bool startBonus = false;
    std::size_t rest = 0; // the remainder of the candidate starts here

    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t found = query.findUnit(scoringText, i, rest);
        if (found == std::u16string_view::npos) {
            // A miss leaves `rest` alone, so the next character searches from the same place. With
            // a fuzziness of 0.25 each miss adds 0.75 to the divisor; with 1.0 it adds nothing.
            fuzzDivisor += 1.0 - fuzz;
            total += kMissScore;
            continue;
        }
        double characterScore = candidate[found] == text[i] ? kSameCaseScore : kOtherCaseScore;
        // The character directly follows the previous match or, before any match, opens the
        // candidate.
        if (found == rest) {
            characterScore += kFrontBonus;
            if (i == 0) startBonus = true;
        } else if (candidate[found - 1] == u' ') {
            // `found` lies beyond `rest` here, so found - 1 is a valid index.
            characterScore += kAfterSpaceBonus;
        }
        rest = found + 1;
        total += characterScore;
    }

    const auto candidateLength = static_cast<double>(candidate.size());
    const auto queryLength = static_cast<double>(text.size());
    // This option returns before the fuzziness divisor and the start bonus are applied.
    if (options & LTFuzzyScoreOptionPerCandidateLength) return total / candidateLength;

    const double perCharacter = total / queryLength;
    // The whole ratio divides integers: a query shorter than the candidate gives 0, one of equal
    // length gives 1.
    const double lengthRatio = (options & LTFuzzyScoreOptionWholeLengthRatio)
                                   ? static_cast<double>(text.size() / candidate.size())
                                   : queryLength / candidateLength;
    // For "ab" against "abc" each character earns 0.8, so perCharacter is 0.8 and the ratio 2/3;
    // the result is about 0.667, and the start bonus lifts it to about 0.817.
    const double result = (perCharacter * lengthRatio + perCharacter) * kHalf / fuzzDivisor;
    // The bonus is added whole or not at all: a result that it would carry to 1.0 or beyond is
    // returned unchanged.
    if (startBonus && result + kStartBonus < kStartBonusCeiling) return result + kStartBonus;
    return result;
}

} // namespace lenticor::detail

double LTFuzzyString::scoringString(const std::string& candidate, const std::string& query) {
    return scoringString(candidate, query, 0.0);
}

double LTFuzzyString::scoringString(const std::string& candidate, const std::string& query, double fuzziness) {
    return scoringString(candidate, query, fuzziness, LTFuzzyScoreOptionNone);
}

double LTFuzzyString::scoringString(const std::string& candidate, const std::string& query, double fuzziness,
                                    std::int32_t options) {
    try {
        lenticor::detail::ScoringText normalisedCandidate;
        normalisedCandidate.assign(candidate);
        return lenticor::detail::fuzzyScore(normalisedCandidate, lenticor::detail::FuzzyQuery(query), fuzziness,
                                            options);
    } catch (const std::exception&) {
        // Only allocation can fail here; no match is the safe answer.
        return 0.0;
    }
}
