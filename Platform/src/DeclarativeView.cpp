#include <Platform/DeclarativeView.h>

namespace platform::ui {

struct AnyView::Storage {
    Content content;
    std::vector<AnyView> children;
};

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

AnyView AnyView::wrapped(Content modifier) const {
    return AnyView(std::move(modifier), {*this});
}

AnyView AnyView::padding(EdgeSet edges, std::optional<double> length) const {
    return wrapped(node::Padding{edges, length});
}

AnyView AnyView::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
    return wrapped(node::Frame{width, height, alignment});
}

AnyView AnyView::frame(const FlexibleFrame& bounds) const {
    return wrapped(node::FlexFrame{bounds});
}

AnyView AnyView::aspectRatio(std::optional<double> ratio, ContentMode contentMode) const {
    return wrapped(node::AspectRatio{ratio, contentMode});
}

AnyView AnyView::background(Color color) const {
    return wrapped(node::Background{color});
}

AnyView AnyView::clipShape(const RoundedRectangle& shape, FillStyle style) const {
    return wrapped(node::ClipShape{shape, style});
}

AnyView AnyView::foregroundColor(std::optional<Color> color) const {
    return wrapped(node::ForegroundColor{color});
}

AnyView AnyView::foregroundStyle(Color style) const {
    return wrapped(node::ForegroundStyle{style});
}

AnyView AnyView::font(std::optional<Font> font) const {
    return wrapped(node::Font{font});
}

AnyView AnyView::lineLimit(std::optional<int> limit) const {
    return wrapped(node::LineLimit{limit});
}

AnyView AnyView::minimumScaleFactor(double factor) const {
    return wrapped(node::MinimumScaleFactor{factor});
}

AnyView AnyView::containerBackground(Color color, ContainerBackgroundPlacement placement) const {
    return wrapped(node::ContainerBackground{color, placement});
}

Text::Text(LocalizedStringKey key, std::optional<std::string> tableName)
    : AnyView(node::Text{std::move(key.key), false, std::move(tableName)}) {}

Text Text::verbatim(std::string text) {
    return Text(node::Text{std::move(text), true, std::nullopt});
}

Image::Image(std::string name) : AnyView(node::Image{std::move(name), std::nullopt, {}}) {}

Image Image::resizable(EdgeInsets capInsets, ResizingMode mode) const {
    node::Image image = *as<node::Image>();
    image.resizingMode = mode;
    image.capInsets = capInsets;
    return Image(std::move(image));
}

Spacer::Spacer(std::optional<double> minLength) : AnyView(node::Spacer{minLength}) {}

VStack::VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<AnyView> children)
    : AnyView(node::VStack{alignment, spacing}, std::move(children)) {}

HStack::HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<AnyView> children)
    : AnyView(node::HStack{alignment, spacing}, std::move(children)) {}

Link::Link(URL destination, AnyView label) : AnyView(node::Link{std::move(destination)}, {std::move(label)}) {}

} // namespace platform::ui
