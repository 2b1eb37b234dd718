#include <Lenticor/LTFuzzyString.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <cstddef>
#include <limits>
#include <string>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

constexpr double kMissScore = 0.1;
constexpr double kOtherCaseScore = 0.1;
constexpr double kSameCaseScore = 0.2;
constexpr double kFrontBonus = 0.6;
constexpr double kAfterSpaceBonus = 0.8;
constexpr double kHalf = 0.5;
constexpr double kStartBonus = 0.15;
constexpr double kStartBonusCeiling = 1.0;

bool isKept(UChar32 c) {
    if (c == 0x20) return true;
    const auto category = static_cast<UCharCategory>(u_charType(c));
    return category == U_LOWERCASE_LETTER || category == U_UPPERCASE_LETTER || category == U_TITLECASE_LETTER;
}

// Canonical decomposition, then only cased letters and U+0020 remain, as
// UTF-16 code units.
std::u16string normalised(const std::string& text) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return {};
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status)) return {};

    std::u16string kept;
    kept.reserve(static_cast<std::size_t>(decomposed.length()));
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        const int32_t units = U16_LENGTH(c);
        if (isKept(c))
            for (int32_t k = 0; k < units; ++k) kept.push_back(decomposed.charAt(i + k));
        i += units;
    }
    return kept;
}

// Full lowercase or uppercase mapping of one code unit, locale-independent.
std::u16string caseForm(char16_t unit, bool upper) {
    icu::UnicodeString form(static_cast<UChar>(unit));
    if (upper)
        form.toUpper(icu::Locale::getRoot());
    else
        form.toLower(icu::Locale::getRoot());
    return std::u16string(reinterpret_cast<const char16_t*>(form.getBuffer()), static_cast<std::size_t>(form.length()));
}

double score(const std::u16string& candidate, const std::u16string& query, double fuzziness, std::int32_t options) {
    if (candidate == query) return 1.0;
    if (query.empty()) return 0.0;
    // Every length ratio below divides by the candidate's length.
    if (candidate.empty()) return 0.0;

    // Above 1 a missing character would shrink the divisor, down to zero and below.
    const double fuzz = std::min(fuzziness, 1.0);
    double total = 0.0;
    double fuzzDivisor = 1.0;
    bool startBonus = false;
    std::size_t rest = 0; // the remainder of the candidate starts here

    for (std::size_t i = 0; i < query.size(); ++i) {
        const char16_t c = query[i];
        const std::size_t lower = candidate.find(caseForm(c, false), rest);
        const std::size_t upper = candidate.find(caseForm(c, true), rest);
        if (lower == std::u16string::npos && upper == std::u16string::npos) {
            fuzzDivisor += 1.0 - fuzz;
            total += kMissScore;
            continue;
        }
        const std::size_t found = std::min(lower, upper);
        double characterScore = candidate[found] == c ? kSameCaseScore : kOtherCaseScore;
        if (found == rest) {
            characterScore += kFrontBonus;
            if (i == 0) startBonus = true;
        } else if (candidate[found - 1] == u' ') {
            characterScore += kAfterSpaceBonus;
        }
        rest = found + 1;
        total += characterScore;
    }

    const auto candidateLength = static_cast<double>(candidate.size());
    const auto queryLength = static_cast<double>(query.size());
    if (options & LTFuzzyScoreOptionPerCandidateLength) return total / candidateLength;

    const double perCharacter = total / queryLength;
    const double lengthRatio = (options & LTFuzzyScoreOptionWholeLengthRatio)
                                   ? static_cast<double>(query.size() / candidate.size())
                                   : queryLength / candidateLength;
    const double result = (perCharacter * lengthRatio + perCharacter) * kHalf / fuzzDivisor;
    if (startBonus && result + kStartBonus < kStartBonusCeiling) return result + kStartBonus;
    return result;
}

} // namespace

double LTFuzzyString::scoringString(const std::string& candidate, const std::string& query) {
    return scoringString(candidate, query, 0.0);
}

double LTFuzzyString::scoringString(const std::string& candidate, const std::string& query, double fuzziness) {
    return scoringString(candidate, query, fuzziness, LTFuzzyScoreOptionNone);
}

double LTFuzzyString::scoringString(const std::string& candidate, const std::string& query, double fuzziness,
                                    std::int32_t options) {
    try {
        return score(normalised(candidate), normalised(query), fuzziness, options);
    } catch (const std::exception&) {
        // Only allocation can fail here; no match is the safe answer.
        return 0.0;
    }
}
