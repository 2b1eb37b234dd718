// The ASCII shortcuts of lowercasing, normalisation and scoring against the
// ICU route they stand in for: every text here must come out the same either
// way, whichever route the library takes for it.

#include "FuzzyScorer.h"
#include "UnicodeText.h"

#include <Lenticor/LTFuzzyString.h>

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace lenticor::detail;

// Mixed case, digits, punctuation, accented letters composed and decomposed,
// letters that change length with their case, a final sigma, uncased letters
// and letters outside the BMP, both cased (U+1D400) and uncased (U+20000).
const std::vector<std::string> kTexts = {
    "",
    " ",
    "Acme",
    "ACME Optics",
    "EF-S 18-55mm f/3.5-5.6 IS STM",
    "smc PENTAX-DA 18-55mm F3.5-5.6 AL WR",
    "XF18-55mmF2.8-4 R LM OIS",
    "  two  spaces\ttab\nnewline ",
    "!\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`{|}~",
    "\u00c9clair",
    "E\u0301clair",
    "\u00d6lfarbe \u00df STRASSE",
    "\u0130stanbul",
    "\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3",
    "\u01c5 titlecase",
    "\u6f22\u5b57 kanji",
    "\U0001d400\U0001d41b bold",
    "\U00020000 ext B",
    "Zuiko \u00d8 12mm",
    "Acme\u00a0Optics",
};

// Every ASCII character, control characters included.
std::string allAscii() {
    std::string text;
    for (int c = 1; c < 0x80; ++c) text.push_back(static_cast<char>(c));
    return text;
}

std::vector<std::string> textsWithAllAscii() {
    std::vector<std::string> texts = kTexts;
    texts.push_back(allAscii());
    return texts;
}

icu::UnicodeString fromUtf8(const std::string& text) { return icu::UnicodeString::fromUTF8(text); }

std::string icuLowercase(const std::string& text) {
    icu::UnicodeString unicode = fromUtf8(text);
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

std::u16string icuNormalised(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = icu::Normalizer2::getNFDInstance(status)->normalize(fromUtf8(text), status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::u16string kept;
    for (int32_t i = 0; i < decomposed.length(); i += U16_LENGTH(decomposed.char32At(i))) {
        const UChar32 c = decomposed.char32At(i);
        const auto category = static_cast<UCharCategory>(u_charType(c));
        if (c == 0x20 || category == U_LOWERCASE_LETTER || category == U_UPPERCASE_LETTER ||
            category == U_TITLECASE_LETTER)
            for (int32_t k = 0; k < U16_LENGTH(c); ++k) kept.push_back(decomposed.charAt(i + k));
    }
    return kept;
}

TEST(TextFastPath, LowercasingMatchesIcu) {
    std::string reused = "longer text left over from an earlier call";
    for (const std::string& text : textsWithAllAscii()) {
        EXPECT_EQ(lowercased(text), icuLowercase(text)) << text;
        lowercaseInto(text, reused);
        EXPECT_EQ(reused, icuLowercase(text)) << text;
    }
}

TEST(TextFastPath, NormalisationMatchesIcu) {
    std::u16string reused = u"longer text left over from an earlier call";
    ScoringText candidate;
    for (const std::string& text : textsWithAllAscii()) {
        normaliseForScoring(text, reused);
        EXPECT_TRUE(reused == icuNormalised(text)) << text;
        candidate.assign(text);
        EXPECT_TRUE(candidate.text() == icuNormalised(text)) << text;
    }
}

TEST(TextFastPath, AsciiIsRecognisedAtEveryLengthAndPosition) {
    // Lengths around the eight-byte steps, with one high byte in each place.
    for (std::size_t length = 0; length <= 17; ++length) {
        const std::string ascii(length, 'a');
        EXPECT_TRUE(isAscii(ascii)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string text = ascii;
            text[at] = static_cast<char>(0x80);
            EXPECT_FALSE(isAscii(text)) << length << " " << at;
        }
    }
}

TEST(TextFastPath, CaseFormsOfAsciiMatchIcu) {
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        icu::UnicodeString lower(static_cast<UChar>(unit));
        icu::UnicodeString upper(static_cast<UChar>(unit));
        lower.toLower(icu::Locale::getRoot());
        upper.toUpper(icu::Locale::getRoot());
        EXPECT_TRUE(caseForm(unit, false) == std::u16string(lower.getBuffer(), lower.getBuffer() + lower.length()))
            << static_cast<int>(unit);
        EXPECT_TRUE(caseForm(unit, true) == std::u16string(upper.getBuffer(), upper.getBuffer() + upper.length()))
            << static_cast<int>(unit);
    }
}

// A no-break space is dropped by the normalisation but is not ASCII: a text
// with one appended takes the ICU route to the same normalised text, so its
// scores must equal those of the bare text on the ASCII route.
TEST(TextFastPath, AsciiAndIcuRoutesScoreAlike) {
    const std::string kDropped = "\u00a0";
    const std::vector<std::string> texts = {"Acme", "acme", "ACME optics", "hello world", "hw", "melon", "mellow",
                                            "Prime 50mm f/1.8 II", "prime 50mm f/1.4 pro", "EF-S18-55mm", "efs", "",
                                            "123", "a b c", "Zz Yy", allAscii()};
    for (const std::string& candidate : texts)
        for (const std::string& query : texts) {
            const double ascii = LTFuzzyString::scoringString(candidate, query, 0.5, LTFuzzyScoreOptionNone);
            EXPECT_EQ(LTFuzzyString::scoringString(candidate + kDropped, query, 0.5, LTFuzzyScoreOptionNone), ascii)
                << candidate << " / " << query;
            EXPECT_EQ(LTFuzzyString::scoringString(candidate, kDropped + query, 0.5, LTFuzzyScoreOptionNone), ascii)
                << candidate << " / " << query;
        }
}

// The lookup leaves out fuzzy scores that could not lift an entry above the
// best sum so far, which holds only while a default score never exceeds 1.0:
// queries longer than their candidates included, and case forms that grow.
TEST(TextFastPath, DefaultScoreNeverExceedsOne) {
    std::vector<std::string> texts = textsWithAllAscii();
    for (const char* extra : {"a", "aa", "a a a a a a a a", "ssssss", "\u00df\u00df\u00df", "STRASSE", "Ab Cd Ef Gh"})
        texts.emplace_back(extra);
    for (const std::string& candidate : texts)
        for (const std::string& query : texts)
            EXPECT_LE(LTFuzzyString::scoringString(candidate, query), 1.0) << candidate << " / " << query;
}

// One prepared query scored against many candidates in turn, reusing one
// candidate buffer, gives what the stand-alone operation gives for each pair.
TEST(TextFastPath, PreparedQueryScoresLikeTheStandAloneOperation) {
    const std::vector<std::string> texts = textsWithAllAscii();
    ScoringText candidate;
    for (const std::string& query : texts) {
        const FuzzyQuery prepared(query);
        for (const std::string& text : texts) {
            candidate.assign(text);
            for (const std::int32_t options : {LTFuzzyScoreOptionNone, LTFuzzyScoreOptionPerCandidateLength,
                                               LTFuzzyScoreOptionWholeLengthRatio})
                EXPECT_EQ(fuzzyScore(candidate, prepared, 0.25, options),
                          LTFuzzyString::scoringString(text, query, 0.25, options))
                    << "candidate \"" << text << "\" query \"" << query << "\" options " << options;
        }
    }
}

// The score by its plain definition, every unit searched for from where the
// last one was found: the reference for the scorer, which skips the searches
// that cannot succeed.
double plainScore(const std::u16string& candidate, const std::u16string& query, double fuzziness) {
    if (candidate == query) return 1.0;
    if (query.empty() || candidate.empty()) return 0.0;
    const double fuzz = std::min(fuzziness, 1.0);
    double total = 0, divisor = 1;
    bool startBonus = false;
    std::size_t rest = 0;
    for (std::size_t i = 0; i < query.size(); ++i) {
        const std::u16string lower = caseForm(query[i], false), upper = caseForm(query[i], true);
        const std::size_t found = std::min(candidate.find(lower, rest), candidate.find(upper, rest));
        if (found == std::u16string::npos) {
            divisor += 1 - fuzz;
            total += 0.1;
            continue;
        }
        double score = candidate[found] == query[i] ? 0.2 : 0.1;
        if (found == rest) {
            score += 0.6;
            if (i == 0) startBonus = true;
        } else if (candidate[found - 1] == u' ') {
            score += 0.8;
        }
        rest = found + 1;
        total += score;
    }
    const double perCharacter = total / static_cast<double>(query.size());
    const double result = (perCharacter * (static_cast<double>(query.size()) / static_cast<double>(candidate.size())) +
                           perCharacter) *
                          0.5 / divisor;
    return startBonus && result + 0.15 < 1.0 ? result + 0.15 : result;
}

TEST(TextFastPath, SkippedSearchesChangeNoScore) {
    std::vector<std::string> texts = textsWithAllAscii();
    // Units found only before where the search stands, late, twice, or never.
    for (const char* extra : {"abcabc", "cba", "zzz a", "a zzz", "Mm mM", "xylophone", "ABC abc", "éaÉb"})
        texts.emplace_back(extra);
    ScoringText candidate;
    for (const std::string& query : texts) {
        const FuzzyQuery prepared(query);
        for (const std::string& text : texts) {
            candidate.assign(text);
            EXPECT_EQ(fuzzyScore(candidate, prepared, 0.25, LTFuzzyScoreOptionNone),
                      plainScore(icuNormalised(text), icuNormalised(query), 0.25))
                << "candidate \"" << text << "\" query \"" << query << "\"";
        }
    }
}

} // namespace
