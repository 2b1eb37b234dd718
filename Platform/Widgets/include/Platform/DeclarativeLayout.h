#pragma once

// The layout pass: every view is offered a size by its parent, chooses its
// own, and is then placed by the parent. Stacks share their room out, least
// flexible child first; spacers take what is left; frames, padding and aspect
// ratios change what is offered and where the child lands.

#include <Platform/DeclarativeView.h>
#include <Platform/TextLayout.h>

#include <optional>
#include <vector>

namespace platform::ui {

// What views inherit from their ancestors' modifiers.
struct Environment {
    Font font = Font::body();
    std::optional<Color> foreground;  // absent: the primary colour, black
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1;
};

// A view with the frame it was given, in the root's coordinates (points).
struct PlacedView {
    AnyView view;
    Rect frame;
    Environment environment;      // in force at this view
    std::optional<TextFit> text;  // for text: its lines as fitted
    std::vector<PlacedView> children;
};

// The size `view` chooses when offered `proposal`.
Size sizeThatFits(const AnyView& view, ProposedSize proposal, const Environment& environment = {});

// Offers `bounds`' size to `view` and places it in the middle of `bounds`.
PlacedView layout(const AnyView& view, const Rect& bounds, const Environment& environment = {});

// The destination of the innermost link whose frame holds `point`; nothing when none does.
std::optional<URL> linkAt(const PlacedView& root, Point point);

// The placed views of kind T, in drawing order (parents before children).
template <class T>
std::vector<const PlacedView*> placedViewsOf(const PlacedView& root) {
    std::vector<const PlacedView*> found;
    auto visit = [&found](const PlacedView& placed, auto& self) -> void {
        if (placed.view.as<T>()) found.push_back(&placed);
        for (const PlacedView& child : placed.children) self(child, self);
    };
    visit(root, visit);
    return found;
}

} // namespace platform::ui
