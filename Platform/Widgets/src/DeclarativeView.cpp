/*
 * Builds the immutable tree of views that layout and drawing read. Every view is a handle on
 * shared, constant storage holding one content node and its children. A modifier changes nothing
 * in place: it goes through wrapped, which returns a new parent node with the old view as its only
 * child. The order of calls is therefore the order of nesting, the last modifier being outermost.
 * Stacks, texts, images and links differ only in the node and children they hand to AnyView.
 */
#include <Platform/DeclarativeView.h>

namespace platform::ui {

// Constant once built, so copies of a view can share it and copying costs no more than a shared
// pointer.
struct AnyView::Storage {
    Content content;
    std::vector<AnyView> children;
};

// Enumerator value 0 gives 100 and 3 gives 400, so the order of FontWeight's enumerators decides
// the weights that text layout hands to Pango.
int numericWeight(FontWeight weight) {
    return 100 * (static_cast<int>(weight) + 1);
}

AnyView::AnyView(Content content, std::vector<AnyView> children)
    : storage_(std::make_shared<const Storage>(Storage{std::move(content), std::move(children)})) {}

const AnyView::Content& AnyView::content() const {
    return storage_->content;
}

const std::vector<AnyView>& AnyView::children() const {
    return storage_->children;
}

// The copy of *this shares its storage, so the subtree is not duplicated.
// view.padding(...).background(...) yields a background node around a padding node around the
// view.
AnyView AnyView::wrapped(Content modifier) const {
    return AnyView(std::move(modifier), {*this});
}

AnyView AnyView::padding(EdgeSet edges, std::optional<double> length) const {
    return wrapped(PaddingNode{edges, length});
}

AnyView AnyView::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
    return wrapped(FrameNode{width, height, alignment});
}

AnyView AnyView::frame(const FlexibleFrame& bounds) const {
    return wrapped(FlexFrameNode{bounds});
}

AnyView AnyView::aspectRatio(std::optional<double> ratio, AspectRatioMode mode) const {
    return wrapped(AspectRatioNode{ratio, mode});
}

AnyView AnyView::background(Color color) const {
    return wrapped(BackgroundNode{color});
}

AnyView AnyView::clipShape(const RoundedRectangle& shape, FillStyle style) const {
    return wrapped(ClipShapeNode{shape, style});
}

AnyView AnyView::foregroundColor(std::optional<Color> color) const {
    return wrapped(ForegroundColorNode{color});
}

AnyView AnyView::foregroundStyle(Color style) const {
    return wrapped(ForegroundStyleNode{style});
}

AnyView AnyView::font(std::optional<Font> font) const {
    return wrapped(FontNode{font});
}

AnyView AnyView::lineLimit(std::optional<int> limit) const {
    return wrapped(LineLimitNode{limit});
}

AnyView AnyView::minimumScaleFactor(double factor) const {
    return wrapped(MinimumScaleFactorNode{factor});
}

AnyView AnyView::containerBackground(Color color, ContainerBackgroundPlacement placement) const {
    return wrapped(ContainerBackgroundNode{color, placement});
}

Text::Text(LocalizedStringKey key, std::optional<std::string> tableName)
    : AnyView(TextNode{std::move(key.key), false, std::move(tableName)}) {}

// The flag set to true marks the string as literal, where the constructor above passes a key and
// its table.
Text Text::verbatim(std::string text) {
    return Text(TextNode{std::move(text), true, std::nullopt});
}

NamedImage::NamedImage(std::string name) : AnyView(NamedImageNode{std::move(name), std::nullopt, {}}) {}

// Unlike the modifiers, this replaces the node instead of wrapping it, so the result is still an
// image. It works on a copy, which leaves the original view as it was; on a second call the new
// values win.
NamedImage NamedImage::resizable(EdgeInsets capInsets, ResizingMode mode) const {
    NamedImageNode image = *as<NamedImageNode>();
    image.resizingMode = mode;
    image.capInsets = capInsets;
    return NamedImage(std::move(image));
}

Spacer::Spacer(std::optional<double> minLength) : AnyView(SpacerNode{minLength}) {}

VStack::VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<AnyView> children)
    : AnyView(VStackNode{alignment, spacing}, std::move(children)) {}

HStack::HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<AnyView> children)
    : AnyView(HStackNode{alignment, spacing}, std::move(children)) {}

Link::Link(URL destination, AnyView label) : AnyView(LinkNode{std::move(destination)}, {std::move(label)}) {}

} // namespace platform::ui
