/*
 * Checks the path of a localised text from the bytes of a strings file to the finished sentence.
 * Parser tests feed in bytes directly and look at the entries or at the line and reason of an
 * error. Bundle tests write language folders into a scratch directory and look keys up through
 * them, or list the resource files. The last test puts a count into a format string.
 */
#include <Platform/Bundle.h>
#include <Platform/StringFormat.h>
#include <Platform/StringsFile.h>

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace platform;
using Entries = std::map<std::string, std::string>;

// The view carries the length: a C string is cut at its first NUL, whereas a std::string passes on
// NUL bytes it contains.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// `text` (ASCII and Latin-1 only here) as UTF-16 in either byte order, with or without a byte-order mark.
std::vector<std::uint8_t> utf16(std::u16string_view text, bool littleEndian, bool mark) {
    std::vector<std::uint8_t> out;
    auto put = [&](char16_t unit) {
        // For U+00C4 high is 0x00 and low is 0xC4, written as C4 00 in little-endian order and 00
        // C4 in big-endian order.
        const auto high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit & 0xFF);
        if (littleEndian) out.insert(out.end(), {low, high});
        else out.insert(out.end(), {high, low});
    };
    // The mark goes through the same function as the text, so it comes out as FF FE or FE FF to
    // match the byte order.
    if (mark) put(0xFEFF);
    for (const char16_t unit : text) put(unit);
    return out;
}

TEST(StringsFile, ParsesEntriesCommentsAndEscapes) {
    struct Case {
        const char* text;
        Entries expected;
    };
    // The raw string literals leave backslashes for the parser to interpret. Escapes are octal as
    // well as hexadecimal: \101 is 65, the letter A. Two surrogate escapes join into one
    // character, a key without a value stands for itself, and the later of two equal keys wins.
    const Case cases[] = {
        {"", {}},
        {"\"a\" = \"b\";", {{"a", "b"}}},
        {"/* note */ \"a\"=\"b\"; // trailing\n\"c\" = \"d\" ;", {{"a", "b"}, {"c", "d"}}},
        {"/* multi\nline */\n\"k\" = \"v\";\n", {{"k", "v"}}},
        {R"("q" = "say \"hi\"\\n";)", {{"q", "say \"hi\"\\n"}}},
        {R"("e" = "tab\there\nnew";)", {{"e", "tab\there\nnew"}}},
        {R"("u" = "\u00FC\U20AC";)", {{"u", "ü€"}}},
        {R"("s" = "\uD83D\uDE00";)", {{"s", "😀"}}},
        {R"("o" = "\101\102";)", {{"o", "AB"}}},
        {"bare_key = bare.value;", {{"bare_key", "bare.value"}}},
        {"\"same\";", {{"same", "same"}}},
        {"\"dup\" = \"first\"; \"dup\" = \"second\";", {{"dup", "second"}}},
        {"\"fmt\" = \"%lu Fotos\"; \"ö\" = \"ä\";", {{"fmt", "%lu Fotos"}, {"ö", "ä"}}},
        {"\xEF\xBB\xBF\"bom\" = \"yes\";", {{"bom", "yes"}}},
    };
    for (const Case& c : cases) {
        const auto result = parseStringsFile(bytesOf(c.text));
        // The table is empty after an error, so the test must stop here before reading its
        // entries.
        ASSERT_TRUE(result.table) << c.text << ": line " << result.error.line << ": " << result.error.reason;
        EXPECT_EQ(result.table->entries, c.expected) << c.text;
    }
}

TEST(StringsFile, ReadsUTF16InBothByteOrders) {
    const std::u16string text = u"/* Titel */\n\"Cancel\" = \"Abbrechen \u00C4\";\n";
    for (const bool littleEndian : {true, false}) {
        // Without a mark the parser has to tell the byte order from the text itself.
        for (const bool mark : {true, false}) {
            const auto result = parseStringsFile(utf16(text, littleEndian, mark));
            ASSERT_TRUE(result.table) << littleEndian << mark << ": " << result.error.reason;
            EXPECT_EQ(result.table->entries, (Entries{{"Cancel", "Abbrechen Ä"}}));
        }
    }
}

TEST(StringsFile, ReportsTheLineOfAnError) {
    struct Case {
        // A std::string rather than a C string, so that the case with a NUL byte reaches the
        // parser whole.
        std::string text;
        std::size_t line;
    };
    const Case cases[] = {
        {"\"a\" = \"b\"", 1},                        // no ';'
        {"\"a\" = \"b\";\n\n\"c\" = ;", 3},         // no value
        {"\"a\" = \"b\";\n\"c\" = \"open", 2},      // string not closed
        {"/* never closed\n\"a\" = \"b\";", 1},     // comment not closed
        {"\"a\" = \"\\uD800\";", 1},                // lone surrogate
        {"\"a\" = \"\\u12\";", 1},                  // short escape
        {"\"a\" = \"\\0\";", 1},                    // NUL
        {"\"a\" \"b\";", 1},                        // no '='
        {"\"bad\" = \"\xC3\x28\";", 1},             // ill-formed UTF-8
        {std::string("\"a\" = \"b\0\";", 10), 1},   // NUL byte
    };
    for (const Case& c : cases) {
        const auto result = parseStringsFile(bytesOf(c.text));
        EXPECT_FALSE(result.table) << c.text;
        EXPECT_EQ(result.error.line, c.line) << c.text;
        EXPECT_FALSE(result.error.reason.empty()) << c.text;
    }
    // After the two bytes of the mark a single byte is left, half of a UTF-16 unit.
    EXPECT_FALSE(parseStringsFile(std::vector<std::uint8_t>{0xFF, 0xFE, 0x41}).table);  // odd UTF-16 length
}

TEST(Bundle, LooksUpThePreferredLanguageThenEnglishThenShowsTheKey) {
    const common::ScratchDirectory bundle;
    std::filesystem::create_directories(bundle.path() / "en.lproj");
    std::filesystem::create_directories(bundle.path() / "de.lproj");
    std::filesystem::create_directories(bundle.path() / "fr.lproj");
    bundle.writeFile("en.lproj/Localizable.strings", bytesOf("\"Cancel\" = \"Cancel\"; \"OnlyEnglish\" = \"english\";"));
    bundle.writeFile("de.lproj/Localizable.strings", bytesOf("\"Cancel\" = \"Abbrechen\";"));
    bundle.writeFile("fr.lproj/Localizable.strings", bytesOf("\"Cancel\" = broken"));  // does not parse
    std::filesystem::create_directories(bundle.path() / "it.lproj");
    // Never opened: without a writer it would block the lookup.
    ASSERT_EQ(::mkfifo((bundle.path() / "it.lproj" / "Localizable.strings").c_str(), 0600), 0);

    struct Case {
        // In order of preference. A language without a folder is skipped, so ja followed by de
        // gives the German text, and de_DE.UTF-8 finds the folder de.lproj.
        std::vector<std::string> languages;
        const char* key;
        // Shown when no table has the key; if it is empty, the key itself is shown.
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {{"de_DE.UTF-8"}, "Cancel", "", "Abbrechen"},
        {{"de"}, "OnlyEnglish", "", "english"},
        {{"de"}, "Missing", "", "Missing"},
        {{"de"}, "Missing", "fallback", "fallback"},
        {{"ja", "de"}, "Cancel", "", "Abbrechen"},
        {{"ja"}, "Cancel", "", "Cancel"},
        {{"fr"}, "Cancel", "", "Cancel"},
        {{"it"}, "Cancel", "", "Cancel"},
    };
    for (const Case& c : cases) {
        const Bundle b(bundle.path(), c.languages);
        EXPECT_EQ(b.localizedStringForKey(c.key, c.value), c.expected) << c.languages.front() << ' ' << c.key;
    }
    // No folder has a table called Other, so the key comes back; the German text here would mean
    // that the table name was ignored.
    EXPECT_EQ(Bundle(bundle.path(), {"de"}).localizedStringForKey("Cancel", "", "Other"), "Cancel");
    EXPECT_EQ(Bundle(bundle.path() / "missing", {"de"}).localizedStringForKey("Cancel", ""), "Cancel");
}

// What a program that writes files must not write over: the bundle's files
// at its top and one level down, where its readers look; nothing deeper.
TEST(Bundle, ResourceFilesAreTheTopAndOneLevelDown) {
    const common::ScratchDirectory bundle;
    std::filesystem::create_directories(bundle.path() / "en.lproj");
    std::filesystem::create_directories(bundle.path() / "Assets" / "deeper");
    for (const char* file : {"MainInterface.json", "en.lproj/Localizable.strings", "Assets/icon@2x.png",
                             "Assets/deeper/unread.png"})
        bundle.writeFile(file, bytesOf("x"));
    // A link to a regular file counts as a resource under its own name, not under that of its
    // target.
    std::filesystem::create_symlink(bundle.path() / "MainInterface.json", bundle.path() / "Assets" / "link.png");

    std::vector<std::string> found;
    for (const auto& file : Bundle(bundle.path(), {"en"}).resourceFiles())
        found.push_back(file.lexically_relative(bundle.path()).string());
    // Sorted so that the comparison does not depend on the order in which the files are listed.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Assets/icon@2x.png", "Assets/link.png", "MainInterface.json",
                                               "en.lproj/Localizable.strings"}));
    // A bundle directory that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(Bundle(bundle.path() / "missing", {"en"}).resourceFiles().empty());
}

TEST(StringFormat, FillsOnlyIntegerPlaceholders) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // There is a single argument, the count. The first plain placeholder uses it up, so in "%d /
    // %u" the second stays as text, while %1$lu may repeat it. %2$lu asks for an argument that
    // does not exist and stays too, without using up the count. Placeholders such as %s and %n are
    // copied unchanged, where printf would read arguments nobody passed.
    const Case cases[] = {
        {"Edit %lu Photos", "Edit 7 Photos"},
        {"%llu", "7"},
        {"%d / %u", "7 / %u"},
        {"%1$lu Fotos, %1$lu insgesamt", "7 Fotos, 7 insgesamt"},
        {"100%% %lu", "100% 7"},
        {"%s %@ %n %lu", "%s %@ %n 7"},
        {"%", "%"},
        {"no placeholder", "no placeholder"},
        {"%2$lu %lu", "%2$lu 7"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatWithCount(c.format, 7), c.expected) << c.format;
    // The largest unsigned 64-bit value, 2^64 - 1, which would come out wrong if it were narrowed
    // or treated as signed on the way.
    EXPECT_EQ(formatWithCount("%lu", 18446744073709551615ULL), "18446744073709551615");
}

} // namespace
