#pragma once

// What the home screen does with a widget's entry: gives the content the
// family's size less the content margins, draws the container background
// behind the whole widget, answers taps and takes snapshots.

#include <Platform/DeclarativeLayout.h>
#include <Platform/Error.h>
#include <Platform/Widget.h>

#include <filesystem>
#include <optional>

namespace platform {

struct PlacedWidget {
    WidgetFamily family = WidgetFamily::systemSmall;
    ui::Size size;                         // the widget's frame starts at 0,0
    ui::EdgeInsets contentMargins;
    std::optional<Color> containerBackground;  // from the content's `containerBackground` for the widget
    ui::PlacedView content;                // in the widget's coordinates
};

// Lays `content` out for `family` on the reference phone, with the default
// content margins. Nothing for a family the phone does not have.
std::optional<PlacedWidget> layoutWidget(const ui::AnyView& content, WidgetFamily family);

// The context the system hands a provider for `family`.
TimelineProviderContext widgetContext(WidgetFamily family, bool isPreview = false);

// The link a tap at `point` (points from the widget's top-left corner) opens; nothing outside every link.
std::optional<URL> linkAt(const PlacedWidget& widget, ui::Point point);

// The widget as a PNG of `scale` pixels a point, replacing `file` atomically
// (see ui::writePNG). False when nothing was written, with `error` (when
// given) naming the file and the reason.
bool writeSnapshotPNG(const PlacedWidget& widget, const std::filesystem::path& file, double scale = 2,
                      Error* error = nullptr);

} // namespace platform
