// Well-formed UTF-8 against the ways bytes fail to be: overlong forms,
// surrogates, values past U+10FFFF, cut-off sequences and stray bytes, each
// also behind a run of ASCII that the fast path skips.

#include <Common/Utf8.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/mman.h>

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

const Utf8Case kCases[] = {
    {"empty", "", true},
    {"ASCII with a NUL", std::string("a\0b", 3), true},
    {"two bytes (U+00E9)", "\xC3\xA9", true},
    {"three bytes (U+20AC)", "\xE2\x82\xAC", true},
    {"four bytes (U+1F600)", "\xF0\x9F\x98\x80", true},
    {"last before the surrogates (U+D7FF)", "\xED\x9F\xBF", true},
    {"first after the surrogates (U+E000)", "\xEE\x80\x80", true},
    {"highest (U+10FFFF)", "\xF4\x8F\xBF\xBF", true},
    {"overlong two bytes (/)", "\xC0\xAF", false},
    {"overlong two bytes (U+007F)", "\xC1\xBF", false},
    {"overlong three bytes", "\xE0\x80\xAF", false},
    {"overlong three bytes (U+07FF)", "\xE0\x9F\xBF", false},
    {"overlong four bytes", "\xF0\x80\x80\xAF", false},
    {"overlong four bytes (U+FFFF)", "\xF0\x8F\xBF\xBF", false},
    {"high surrogate (U+D800)", "\xED\xA0\x80", false},
    {"low surrogate (U+DFFF)", "\xED\xBF\xBF", false},
    {"surrogate pair encoded", "\xED\xA0\xBD\xED\xB8\x80", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false},
    {"lead byte F5", "\xF5\x80\x80\x80", false},
    {"lead byte FF", "\xFF", false},
    {"lone continuation", "\x80", false},
    {"cut after the lead of two", "\xC3", false},
    {"cut after two of three", "\xE2\x82", false},
    {"cut after three of four", "\xF0\x9F\x98", false},
    {"lead without continuation before ASCII", "\xC3" "a", false},
};

TEST(Utf8, ValidatesEachFormAloneAndAmongOtherText) {
    for (const Utf8Case& c : kCases) {
        EXPECT_EQ(common::isValidUtf8(c.bytes), c.valid) << c.name;
        // Past the eight-byte ASCII steps, and followed by text that is fine.
        const std::string embedded = std::string(17, 'a') + c.bytes + "\xC3\xA9 end";
        EXPECT_EQ(common::isValidUtf8(embedded), c.valid) << c.name << " embedded";
    }
}

TEST(Utf8, AsciiIsExactlyTheTextWithoutHighBytes) {
    for (const Utf8Case& c : kCases) {
        const bool ascii = std::all_of(c.bytes.begin(), c.bytes.end(), [](char b) { return (b & 0x80) == 0; });
        EXPECT_EQ(common::isAscii(c.bytes), ascii) << c.name;
    }
    for (std::size_t at = 0; at < 20; ++at) {
        std::string text(20, 'x');
        text[at] = '\x80';
        EXPECT_FALSE(common::isAscii(text)) << at;
    }
    EXPECT_TRUE(common::isAscii(std::string(20, '\x7F')));
}

// ICU counts in 32-bit lengths, so 2 GiB of text is refused without being
// read: here 2 GiB of zero bytes, which would otherwise pass as ASCII.
TEST(Utf8, TextOf2GiBIsNotWellFormed) {
    const std::size_t length = std::size_t{1} << 31;
    void* pages = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED) GTEST_SKIP() << "no 2 GiB of address space";
    const std::string_view huge(static_cast<const char*>(pages), length);
    EXPECT_FALSE(common::isValidUtf8(huge));
    EXPECT_TRUE(common::isValidUtf8(huge.substr(0, 4096)));  // the bytes themselves are fine
    ::munmap(pages, length);
}

} // namespace
