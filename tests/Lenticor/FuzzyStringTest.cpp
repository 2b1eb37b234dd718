// The fuzzy score of a query against a candidate text.

#include <Lenticor/LTFuzzyString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

struct ScoreCase {
    const char* candidate;
    const char* query;
    double fuzziness;
    std::int32_t options;
    double expected;
};

// Rows with default arguments go through the shorter overloads, so those are
// checked to pass fuzziness 0 and options 1.
double score(const ScoreCase& c) {
    if (c.options == LTFuzzyScoreOptionNone && c.fuzziness == 0.0)
        return LTFuzzyString::scoringString(c.candidate, c.query);
    if (c.options == LTFuzzyScoreOptionNone) return LTFuzzyString::scoringString(c.candidate, c.query, c.fuzziness);
    return LTFuzzyString::scoringString(c.candidate, c.query, c.fuzziness, c.options);
}

void PrintTo(const ScoreCase& c, std::ostream* out) {
    *out << '"' << c.candidate << "\" / \"" << c.query << "\" fuzziness " << c.fuzziness << " options " << c.options;
}

constexpr std::int32_t kNone = LTFuzzyScoreOptionNone;
constexpr std::int32_t kPerLength = LTFuzzyScoreOptionPerCandidateLength;
constexpr std::int32_t kWholeRatio = LTFuzzyScoreOptionWholeLengthRatio;

const ScoreCase kScoreCases[] = {
    // Front match with the start bonus, then a match after a space.
    {"hello world", "hw", 0, kNone, 15.0 / 22.0},
    {"hello world", "hw", 0, kWholeRatio, 0.6},
    // Two query characters are not found: the fuzz divisor is 3.
    {"melon", "mellow", 0, kNone, 0.15 + 3.4 / 6 * 2.2 * 0.5 / 3},
    {"melon", "mellow", 0.5, kNone, 0.15 + 3.4 / 6 * 2.2 * 0.5 / 2},
    {"melon", "mellow", 0, kPerLength, 0.68},
    {"melon", "mellow", 0, kWholeRatio, 0.15 + 3.4 / 6 * 2 * 0.5 / 3},
    {"melon", "mellow", 0, kPerLength | kWholeRatio, 0.68},
    {"melon", "mellow", 0, 8 | kNone, 0.15 + 3.4 / 6 * 2.2 * 0.5 / 3}, // unknown bits ignored
    // Fuzziness above 1 counts as 1: the divisor stays 1.
    {"melon", "mellow", 1, kNone, 0.15 + 3.4 / 6 * 2.2 * 0.5},
    {"melon", "mellow", 3, kNone, 0.15 + 3.4 / 6 * 2.2 * 0.5},
    // Other case at the front, then same-case front matches.
    {"Acme", "acme", 0, kNone, 0.925},
    {"Ölfarbe", "olfarbe", 0, kNone, 0.15 + 5.5 / 7},
    // Digits, punctuation and accents are dropped before comparing.
    {"Prime 50mm", "Prime 85mm", 0, kNone, 1.0},
    {"\u00e9clair", "eclair", 0, kNone, 1.0},
    {"e\u0301clair", "eclair", 0, kNone, 1.0},
    {"prime 50mm f/1.8 ii", "prime 50mm f/1.4 pro", 0, kNone, 0.31875},
    // Sequential matching: a character only present earlier is not found.
    {"acme", "mace", 0, kNone, 0.1},
    {"acme", "bolt", 0, kNone, 0.02},
    // Full case mapping: the uppercase form of ß is "SS".
    {"STRASSE", "\u00df", 0, kNone, 0.1 * (1.0 + 1.0 / 7) * 0.5},
    // Empty query, after normalisation or before.
    {"acme", "", 0, kNone, 0.0},
    {"acme", "12-3!", 0, kNone, 0.0},
    {"", "", 0, kNone, 1.0},
    {"123", "%%", 0, kNone, 1.0},
    // A candidate with nothing left while the query has letters: 0, never a division by zero.
    {"", "acme", 0, kNone, 0.0},
    {"50/1.8", "acme", 0, kPerLength, 0.0},
    {"50/1.8", "acme", 0, kWholeRatio, 0.0},
};

class FuzzyScore : public testing::TestWithParam<ScoreCase> {};

TEST_P(FuzzyScore, MatchesTheWorkedValue) {
    const ScoreCase& c = GetParam();
    const double actual = score(c);
    ASSERT_TRUE(std::isfinite(actual));
    EXPECT_NEAR(actual, c.expected, 1e-12) << "candidate \"" << c.candidate << "\", query \"" << c.query << "\"";
}

INSTANTIATE_TEST_SUITE_P(Lenticor, FuzzyScore, testing::ValuesIn(kScoreCases));

TEST(FuzzyScoreInput, NanFuzzinessPassesThroughAndInvalidBytesAreDropped) {
    EXPECT_TRUE(std::isnan(LTFuzzyString::scoringString("melon", "mellow", std::nan(""), kNone)));
    EXPECT_EQ(LTFuzzyString::scoringString("Ac\xffme", "Acme"), 1.0);
}

} // namespace
