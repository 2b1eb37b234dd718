#include "LensNameWords.h"

#include <algorithm>
#include <array>

namespace lenticor::detail {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Bytes of other scripts and accented letters count as letters ("Voigtländer").
bool isLetter(char c) { return isAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80; }
char lowered(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Generations, stabilisers, weather sealing, optical lines and the lens lines
// of mounts (a "RF" lens is not the "EF" one of the same numbers).
constexpr std::array<std::string_view, 26> kVersionMarks = {
    "ii", "iii", "iv", "v",  "vi", "vii", "g2", "is", "vr", "os", "oss", "vc", "wr",
    "gm", "dn",  "pz", "ex", "ef", "rf",  "fe", "e",  "xf", "xc", "z",   "apo", "asph"};
// Of those, the ones makers' own short names leave out although the lens has
// them ("LEICA DG SUMMILUX 25/F1.4" for the "Asph." lens).
constexpr std::array<std::string_view, 2> kOmittedMarks = {"apo", "asph"};
constexpr std::array<std::string_view, 6> kFillerWords = {"compatibles", "and", "lens", "objective", "standard", "the"};

// "art" for "art" and "a", and so on; empty for any other word.
std::string_view lineNamed(std::string_view word, bool shortForm) {
    if (word == "art" || (shortForm && word == "a")) return "art";
    if (word == "contemporary" || (shortForm && word == "c")) return "contemporary";
    if (word == "sports" || (shortForm && word == "s")) return "sports";
    return {};
}

// Pieces of the name between blanks and brackets, lowercased; "|" and "["
// (which Sigma's lines follow: "| Art 014", "[A]") become a "|" piece.
std::vector<std::string> piecesOf(std::string_view name) {
    std::vector<std::string> pieces;
    std::string piece;
    const auto flush = [&] {
        if (!piece.empty()) pieces.push_back(std::move(piece));
        piece.clear();
    };
    for (const char c : name) {
        if (c == ' ' || c == '\t' || c == '(' || c == ')' || c == ']' || c == ',') {
            flush();
        } else if (c == '|' || c == '[') {
            flush();
            pieces.emplace_back("|");
        } else {
            piece += lowered(c);
        }
    }
    flush();
    return pieces;
}

// "a032"; at the end of a name also "a012n", with the letter of the mount it
// was made for (elsewhere such a piece is more likely a camera: "X100V").
bool isPartNumber(std::string_view piece, bool last) {
    return (piece.size() == 4 || (last && piece.size() == 5 && isAsciiLetter(piece[4]))) && isAsciiLetter(piece[0]) &&
           isAsciiDigit(piece[1]) && isAsciiDigit(piece[2]) && isAsciiDigit(piece[3]);
}
bool isYearCode(std::string_view piece) {
    return piece.size() == 3 && std::all_of(piece.begin(), piece.end(), isAsciiDigit);
}

// The words of one piece: runs of letters, digits dropped ("ef24-70mm" gives
// "ef" and "mm"; "f/2.8l" gives "f" and "l").
void addWordsOf(std::string_view piece, std::vector<std::string>& words) {
    std::size_t at = 0;
    while (at < piece.size()) {
        if (!isLetter(piece[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < piece.size() && isLetter(piece[at])) ++at;
        std::string word(piece.substr(start, at - start));
        // "35mmF1.4": the unit glued to the aperture's "f".
        if (start > 0 && isAsciiDigit(piece[start - 1]) && word.size() > 2 && word.starts_with("mm")) word.erase(0, 2);
        if (word == "mm" || word == "f") continue;
        // "MkII", "Mark II": the generation alone counts.
        if (word == "mark" || word == "mk") continue;
        if (word.size() > 2 && word.starts_with("mk")) word.erase(0, 2);
        // "g2" marks a generation: keep the digit with it.
        if (word == "g" && at + 1 == piece.size() && piece[at] == '2') word = "g2", ++at;
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
    }
}

} // namespace

bool isVersionMark(std::string_view word) {
    return std::find(kVersionMarks.begin(), kVersionMarks.end(), word) != kVersionMarks.end();
}

bool isOftenOmittedMark(std::string_view word) {
    return std::find(kOmittedMarks.begin(), kOmittedMarks.end(), word) != kOmittedMarks.end();
}

bool isFillerWord(std::string_view word) {
    return std::find(kFillerWords.begin(), kFillerWords.end(), word) != kFillerWords.end();
}

LensNameWords readLensNameWords(std::string_view name) {
    LensNameWords result;
    result.numbers = readLensNameNumbers(name);
    const std::vector<std::string> pieces = piecesOf(name);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        if (piece == "|") continue;
        const bool afterBar = i > 0 && pieces[i - 1] == "|";
        if (const auto line = lineNamed(piece, afterBar); !line.empty() && result.line.empty()) {
            result.line = std::string(line);
            if (i + 1 < pieces.size() && isYearCode(pieces[i + 1])) result.lineYear = pieces[++i];
            continue;
        }
        if (isPartNumber(piece, i + 1 == pieces.size()) && result.partNumber.empty()) {
            result.partNumber = piece.substr(0, 4);
            continue;
        }
        addWordsOf(piece, result.words);
    }
    return result;
}

} // namespace lenticor::detail
