#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lenticor::detail {

// The text the fuzzy score compares, as UTF-16 units: the canonical
// decomposition of `utf8` with only cased letters (Ll, Lu, Lt) and U+0020 kept.
// Ill-formed bytes are dropped; text of 2 GiB or more gives empty text.
// Writes into `out`, whose capacity is kept for the next call.
void normaliseForScoring(std::string_view utf8, std::u16string& out);

// A normalised candidate as the fuzzy score reads it: the text and, for each
// position, which units occur at or after it (unitBit() bits). A unit whose
// bit is missing there cannot be found, and the search is spared.
class ScoringTextView {
public:
    ScoringTextView() = default;
    // `unitsFrom` holds one entry per unit of `text` (see indexUnits).
    ScoringTextView(std::u16string_view text, const std::uint64_t* unitsFrom) : text_(text), unitsFrom_(unitsFrom) {}

    std::u16string_view text() const { return text_; }
    std::uint64_t unitsFrom(std::size_t position) const {
        return position < text_.size() ? unitsFrom_[position] : 0;
    }

private:
    std::u16string_view text_;
    const std::uint64_t* unitsFrom_ = nullptr;
};

// Writes the unitsFrom entries of `text` to `out`, text.size() of them.
void indexUnits(std::u16string_view text, std::uint64_t* out);

// A normalised candidate whose buffer is kept from one text to the next, so
// that scoring many candidates in turn does not allocate for each.
class ScoringText {
public:
    void assign(std::string_view utf8);

    std::u16string_view text() const { return {buffer_.data(), length_}; }
    ScoringTextView view() const { return {text(), unitsFrom_.data()}; }

private:
    // Only the first length_ units are the text; the rest is spare room.
    std::u16string buffer_;
    std::size_t length_ = 0;
    std::vector<std::uint64_t> unitsFrom_;
};

// A bit per ASCII letter and the space; every other unit shares the last bit.
inline constexpr std::array<std::uint64_t, 128> kAsciiUnitBits = [] {
    std::array<std::uint64_t, 128> bits{};
    bits.fill(std::uint64_t{1} << 63);
    for (int c = 0; c < 26; ++c) {
        bits[static_cast<std::size_t>('a' + c)] = std::uint64_t{1} << c;
        bits[static_cast<std::size_t>('A' + c)] = std::uint64_t{1} << (26 + c);
    }
    bits[' '] = std::uint64_t{1} << 52;
    return bits;
}();

inline std::uint64_t unitBit(char16_t unit) { return unit < 128 ? kAsciiUnitBits[unit] : std::uint64_t{1} << 63; }

// The full lowercase or uppercase mapping of one UTF-16 unit, the same in every
// locale; a unit with no mapping maps to itself.
std::u16string caseForm(char16_t unit, bool upper);

// A query normalised once, with the full lowercase and uppercase form of each
// of its units, so that one query can be scored against many candidates
// without redoing that work per candidate.
class FuzzyQuery {
public:
    explicit FuzzyQuery(std::string_view utf8);

    std::u16string_view text() const { return text_; }

    // The first position at or after `from` in `candidate` where the
    // lowercase or the uppercase form of unit `i` starts, or npos.
    std::size_t findUnit(const ScoringTextView& candidate, std::size_t i, std::size_t from) const {
        if (!allSingle_) return findForms(candidate.text(), i, from);
        if ((candidate.unitsFrom(from) & bits_[i]) == 0) return std::u16string_view::npos;
        const char16_t lower = lower_[i];
        const char16_t upper = upper_[i];
        const std::u16string_view text = candidate.text();
        for (std::size_t at = from; at < text.size(); ++at)
            if (text[at] == lower || text[at] == upper) return at;
        return std::u16string_view::npos;
    }

private:
    std::size_t findForms(std::u16string_view candidate, std::size_t i, std::size_t from) const;

    std::u16string text_;
    // Per unit of text_, when every form is one unit long (always for ASCII):
    // the forms themselves, searched for in one pass.
    std::u16string lower_;
    std::u16string upper_;
    std::vector<std::uint64_t> bits_;  // unitBit() of both forms
    bool allSingle_ = true;
    // The forms of every unit, searched for as strings when some form is longer.
    std::vector<std::u16string> lowerForms_;
    std::vector<std::u16string> upperForms_;
};

// The fuzzy score of a normalised candidate against a prepared query; what
// LTFuzzyString::scoringString gives for the original texts.
double fuzzyScore(const ScoringTextView& candidate, const FuzzyQuery& query, double fuzziness, std::int32_t options);
inline double fuzzyScore(const ScoringText& candidate, const FuzzyQuery& query, double fuzziness,
                         std::int32_t options) {
    return fuzzyScore(candidate.view(), query, fuzziness, options);
}

} // namespace lenticor::detail
