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

} // namespace lenticor::import
