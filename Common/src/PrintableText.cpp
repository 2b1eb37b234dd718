/*
 * Makes text fit for a one-line message by writing ASCII control bytes as \xNN, so a newline
 * becomes \x0A.
 */
#include <Common/PrintableText.h>

#include <cstdio>

namespace common {

std::string printableText(std::string_view text) {
    std::string printable;
    printable.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would compare below 0x20 and UTF-8 letters
        // would be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            printable += c;
            continue;
        }
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
        printable += escape;
    }
    return printable;
}

} // namespace common
