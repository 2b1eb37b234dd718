/*
 * Reduces a maker's name to a key, so that different spellings of one firm compare equal. The name
 * is lowercased and split into words, company words are dropped, and the rest is joined with
 * single blanks. Only then is the result looked up among the firms' other names, so that table has
 * to hold names in this reduced form.
 */
#include "MakerIdentity.h"

#include "UnicodeText.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lenticor::detail {
namespace {

// Words that say what kind of company a firm is, not which one.
constexpr std::array<std::string_view, 20> kCompanyWords = {
    "ag",      "camera",   "cameras", "co",    "company", "computer", "corp",       "corporation", "digital", "gmbh",
    "imaging", "inc",      "kk",      "ltd",   "limited", "optical",  "solutions", "system",      "europe",  "industries"};

// Other names of one firm, after the company words are gone.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kOtherNames = {{
    {"om", "olympus"},
    {"carl zeiss", "zeiss"},
    {"fuji", "fujifilm"},
    {"fuji photo film", "fujifilm"},
    {"asahi", "pentax"},
    {"eastman kodak", "kodak"},
    {"samsung techwin", "samsung"},
    {"lg mobile", "lg"},
    {"aee dv", "aee"},
    {"voigtländer", "voigtlander"},
}};

bool isCompanyWord(std::string_view word) {
    return std::find(kCompanyWords.begin(), kCompanyWords.end(), word) != kCompanyWords.end();
}

} // namespace

// "Acme Optical Co., Ltd." splits into "acme", "optical", "co" and "ltd"; the last three are
// company words, so the key is "acme".
std::string makerKey(std::string_view maker) {
    std::string text = lowercased(maker);
    // Punctuation separates words: "co.,ltd" is "co" and "ltd".
    const auto separates = [](char c) {
        return c == ' ' || c == '.' || c == ',' || c == '-' || c == '(' || c == ')' || c == '/' || c == '&' ||
               c == '\t' || c == '\n' || c == '\r';
    };
    std::string key;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && separates(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !separates(text[at])) ++at;
        // A view into `text`, which must stay unchanged while the loop runs.
        const std::string_view word(text.data() + start, at - start);
        // The word is empty when separators end the name, as the "." of "Ltd." does: skipping them
        // reaches the end of the text.
        if (word.empty() || isCompanyWord(word)) continue;
        if (!key.empty()) key += ' ';
        key += word;
    }
    // The whole key has to match, not one word of it, and the replacement is returned without
    // being looked up again.
    for (const auto& [other, firm] : kOtherNames)
        if (key == other) return std::string(firm);
    return key;
}

} // namespace lenticor::detail
