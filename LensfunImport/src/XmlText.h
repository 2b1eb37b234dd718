#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lenticor::import {

// An XML value as the file holds it (the document is parsed without decoding
// references) with its references replaced: &lt; &gt; &amp; &apos; &quot;,
// and &#N; or &#xN; as UTF-8. Unlike the parser's own decoding, a reference to
// U+0000 becomes a NUL byte instead of silently ending the text, so that a
// name holding one can be refused rather than cut. Anything else starting
// with '&' stays as it is, as the parser would leave it. Nothing when a
// numeric reference names no Unicode code point (beyond U+10FFFF).
std::optional<std::string> decodeXmlText(std::string_view raw);

// A decoded value read whole as one finite float: blanks around it and a
// leading '+' are allowed. Nothing for anything else, a value beyond float's
// range among them (read as a double first, so it is caught, not saturated).
std::optional<float> finiteNumber(std::string_view decoded);

} // namespace lenticor::import
