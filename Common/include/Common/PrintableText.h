#pragma once
// Names and paths as the programs print them on a terminal: a control
// character in a name (a NUL from a damaged file, an escape sequence, a line
// break) is shown as an escape, never sent raw.

#include <string>
#include <string_view>

namespace common {

// `text` with each control character (below 0x20, and 0x7F) written as \xNN;
// every other byte as it is.
std::string printableText(std::string_view text);

} // namespace common
