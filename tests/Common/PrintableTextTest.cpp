// Names printed for people: control characters escaped, the rest untouched.

#include <Common/PrintableText.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableText, EscapesControlCharactersOnly) {
    const struct {
        std::string text, printed;
    } cases[] = {
        {"plain name.jpg", "plain name.jpg"},
        {std::string("A\0B", 3), "A\\x00B"},
        {"line\nbreak\ttab\r", "line\\x0Abreak\\x09tab\\x0D"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {"del\x7f", "del\\x7F"},
        {"Фото 写真 é", "Фото 写真 é"},  // beyond ASCII as it is
        {"back\\slash", "back\\slash"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(common::printableText(c.text), c.printed);
}

} // namespace
