#pragma once

// Text measured and broken into lines by a real font engine (Pango with
// HarfBuzz shaping). The engine sees only the DejaVu Sans faces (Book and Bold)
// at 72 dots per inch, without hinting and with unrounded glyph positions, so
// one point is one unit and the same text lays out the same at every scale.

#include <Platform/DeclarativeView.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct TextStyle {
    Font font;
    std::optional<int> lineLimit;    // absent: as many lines as it takes
    double minimumScaleFactor = 1;   // how far the font may shrink before the text is truncated
};

// How a text fits the room it was offered.
struct TextFit {
    std::vector<std::string> lines;  // as shown; a truncated last line ends in "…"
    double pointSize = 0;            // the size drawn at
    double scale = 1;                // pointSize over the style's size
    bool truncated = false;
    double lineHeight = 0;           // from one baseline to the next
    Size size;                       // the widest line by all lines
};

// Breaks `text` at word boundaries into lines no wider than `width` (absent:
// no breaking but at newlines). When the lines are more than the line limit
// (or than fit into `height`), or a word is wider than `width`, the font
// shrinks, down to the minimum scale factor; only if the text still does not
// fit there is it truncated with an ellipsis at the end of the last line.
TextFit fitText(std::string_view text, const TextStyle& style, std::optional<double> width,
                std::optional<double> height = std::nullopt);

// The face the engine draws `font` with, e.g. "DejaVu Sans Bold" (no
// semibold face exists, so weight 600 resolves to Bold).
std::string fontFaceName(const Font& font);
// The font files the engine uses; empty when it fell back to the system's fonts.
std::vector<std::string> fontFiles();

} // namespace platform::ui
