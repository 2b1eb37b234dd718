#pragma once
// The words of a lens name, beside its numbers (LensNameNumbers.h): what a
// shot's lens name and a catalogue name are compared by once the focal range
// and aperture agree.

#include "LensNameNumbers.h"

#include <string>
#include <string_view>
#include <vector>

namespace lenticor::detail {

struct LensNameWords {
    LensNameNumbers numbers;
    // Lowercased ASCII words, numbers, "mm" and the aperture's "f" left out,
    // letters and digits split apart ("EF24-70mm f/2.8L" gives "ef", "l"),
    // each once, in order.
    std::vector<std::string> words;
    // A maker's part number: a letter and three digits standing alone
    // ("A032", "(B023)"; "A012N" names the A012 for one mount), lowercased;
    // empty when the name has none.
    std::string partNumber;
    // A Sigma line, whichever way it is written ("| Art 014", "[A]", "| C",
    // "Contemporary"): "art", "contemporary" or "sports"; empty when none.
    std::string line;
    // The year code after a line ("| Art 014" gives "014"); empty when none.
    std::string lineYear;
};

LensNameWords readLensNameWords(std::string_view name);

// Words that mark one version of a lens against another: a name carrying one
// names a different lens than a name without it ("II", "G2", "IS", "VR",
// "WR", "OSS", "GM", "DN", ...).
bool isVersionMark(std::string_view word);

// Version marks that makers' short names often leave out although the lens
// has them ("Asph.", "APO"): only a name that carries one tells versions
// apart by it.
bool isOftenOmittedMark(std::string_view word);

// Words that say nothing about which lens it is ("compatibles", "lens").
bool isFillerWord(std::string_view word);

} // namespace lenticor::detail
