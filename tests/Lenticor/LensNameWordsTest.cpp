// The words of lens names as makers write them, beside their numbers.

#include "LensNameWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lenticor::detail::isOftenOmittedMark;
using lenticor::detail::isVersionMark;
using lenticor::detail::readLensNameWords;

// The words are compared as an ordered list, so both their order and their number matter. An empty
// partNumber, line or lineYear means the name is expected to give none.
struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* partNumber;
    const char* line;
    const char* lineYear;
};

TEST(LensNameWords, ReadsWordsPartNumbersAndLines) {
    // Numbers and "mm" leave no words, so "EOS 5D" gives "eos" and "d". "MkII" and "Mark III" both
    // shrink to the bare numeral. "A012N" loses its last letter and becomes part number "a012",
    // while "G2" stays a word. "[A]" and "| A" both name the line "art", with no year. The "x" of
    // "WCL-X100" is not listed again after the one from "X100V".
    const std::vector<Case> cases = {
        {"EF24-70mm f/2.8L II USM", {"ef", "l", "ii", "usm"}, "", "", ""},
        {"Canon EF 50mm f/1.8 MkII", {"canon", "ef", "ii"}, "", "", ""},
        {"EOS 5D Mark III", {"eos", "d", "iii"}, "", "", ""},
        {"Canon EF 24-70mm f/2.8L II USM", {"canon", "ef", "l", "ii", "usm"}, "", "", ""},
        {"EF-S18-55mm f/3.5-5.6 IS STM", {"ef", "s", "is", "stm"}, "", "", ""},
        {"XF35mmF1.4 R", {"xf", "r"}, "", "", ""},
        {"OLYMPUS M.17mm F1.8", {"olympus", "m"}, "", "", ""},
        {"18.0-140.0 mm f/3.5-5.6", {}, "", "", ""},
        {"24-70mm F2.8 DG OS HSM | Art 017", {"dg", "os", "hsm"}, "", "art", "017"},
        {"Sigma 35mm f/1.4 DG HSM [A]", {"sigma", "dg", "hsm"}, "", "art", ""},
        {"Sigma 14mm f/1.8 DG HSM | A", {"sigma", "dg", "hsm"}, "", "art", ""},
        {"56mm F1.4 DC DN | Contemporary 018", {"dc", "dn"}, "", "contemporary", "018"},
        {"TAMRON SP 24-70mm F/2.8 Di VC USD G2 A032", {"tamron", "sp", "di", "vc", "usd", "g2"}, "a032", "", ""},
        {"Tamron SP 24-70mm F/2.8 Di VC USD G2 (A032)", {"tamron", "sp", "di", "vc", "usd", "g2"}, "a032", "", ""},
        {"TAMRON SP 15-30mm F2.8 Di VC USD A012N", {"tamron", "sp", "di", "vc", "usd"}, "a012", "", ""},
        {"LEICA DG SUMMILUX 25/F1.4", {"leica", "dg", "summilux"}, "", "", ""},
        {"X100V & compatibles, with WCL-X100", {"x", "v", "compatibles", "with", "wcl"}, "", "", ""},
    };
    for (const auto& c : cases) {
        // The expectations sit in a loop, so the trace tells which name a failure belongs to.
        SCOPED_TRACE(c.name);
        const auto read = readLensNameWords(c.name);
        EXPECT_EQ(read.words, c.words);
        EXPECT_EQ(read.partNumber, c.partNumber);
        EXPECT_EQ(read.line, c.line);
        EXPECT_EQ(read.lineYear, c.lineYear);
    }
    // The numbers come along.
    const auto numbers = readLensNameWords("EF24-70mm f/2.8L II USM").numbers;
    // Stops the test before the dereferences below, which are undefined on an empty optional.
    ASSERT_TRUE(numbers.shortestFocal && numbers.longestFocal && numbers.widestAperture);
    EXPECT_FLOAT_EQ(*numbers.shortestFocal, 24);
    EXPECT_FLOAT_EQ(*numbers.longestFocal, 70);
    EXPECT_FLOAT_EQ(*numbers.widestAperture, 2.8f);
}

// Marks are given in lowercase, the form readLensNameWords yields. "mark" itself is not one, since
// the numeral after it carries the version.
TEST(LensNameWords, VersionMarks) {
    for (const char* mark : {"ii", "iii", "g2", "is", "vr", "wr", "oss", "gm", "dn", "ef", "rf", "asph"})
        EXPECT_TRUE(isVersionMark(mark)) << mark;
    for (const char* word : {"usm", "l", "dg", "hsm", "art", "mark"}) EXPECT_FALSE(isVersionMark(word)) << word;
    // Short names leave these out: only their presence tells versions apart.
    EXPECT_TRUE(isOftenOmittedMark("asph"));
    // "ii" is a version mark too, so the two functions answer different questions: "asph" passes
    // both, "ii" only the first.
    EXPECT_FALSE(isOftenOmittedMark("ii"));
}

}  // namespace
