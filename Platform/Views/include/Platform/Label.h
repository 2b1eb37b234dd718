/*
 * Holds the text of a label and how it should look. The setters only store their values and
 * trigger no layout or drawing, so a change shows up when the view is next drawn. A new label is
 * empty and left-aligned.
 */
#pragma once

#include <Platform/View.h>

#include <string>

namespace platform {

enum class TextAlignment { Left, Center, Right };

class Label : public View {
public:
    const char* className() const override { return "Label"; }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; }

private:
    std::string text_;
    double fontSize_ = 17;
    TextAlignment alignment_ = TextAlignment::Left;
    Color textColor_{0, 0, 0, 1};
};

} // namespace platform
