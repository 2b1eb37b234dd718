#include <Platform/WidgetHost.h>

#include <Platform/DeclarativeRendering.h>

#include <algorithm>

namespace platform {
namespace {

// The colour of the first container background meant for the widget, outermost first.
std::optional<Color> widgetBackground(const ui::PlacedView& placed) {
    if (const auto* background = placed.view.as<ui::ContainerBackgroundNode>();
        background && background->placement == ui::ContainerBackgroundPlacement::widget)
        return background->color;
    for (const ui::PlacedView& child : placed.children)
        if (auto found = widgetBackground(child)) return found;
    return std::nullopt;
}

} // namespace

std::optional<PlacedWidget> layoutWidget(const ui::AnyView& content, WidgetFamily family) {
    const auto size = widgetPointSize(family);
    if (!size) return std::nullopt;
    const ui::EdgeInsets margins = defaultWidgetContentMargins(family);
    const Rect bounds{margins.leading, margins.top, std::max(0.0, size->width - margins.leading - margins.trailing),
                      std::max(0.0, size->height - margins.top - margins.bottom)};
    PlacedWidget widget{family, *size, margins, std::nullopt, ui::layout(content, bounds)};
    widget.containerBackground = widgetBackground(widget.content);
    return widget;
}

TimelineProviderContext widgetContext(WidgetFamily family, bool isPreview) {
    return {family, widgetPointSize(family).value_or(ui::Size{}), isPreview};
}

std::optional<URL> linkAt(const PlacedWidget& widget, ui::Point point) {
    if (point.x < 0 || point.y < 0 || point.x >= widget.size.width || point.y >= widget.size.height) return std::nullopt;
    return ui::linkAt(widget.content, point);
}

bool writeSnapshotPNG(const PlacedWidget& widget, const std::filesystem::path& file, double scale, Error* error) {
    return ui::writePNG(widget.content, {0, 0, widget.size.width, widget.size.height}, widget.containerBackground, scale,
                        file, error);
}

} // namespace platform
