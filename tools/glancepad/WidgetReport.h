#pragma once

#include <Platform/Widget.h>
#include <Platform/WidgetHost.h>

#include <ostream>

namespace glancepad::cli {

// What the system asked the widget for, with the answers.
struct Answers {
    platform::WidgetEntry placeholder;
    platform::WidgetEntry snapshot;
    platform::WidgetTimeline timeline;
};

// The kind, localized name and description, families with their sizes, the
// placeholder's and snapshot's dates and the timeline, as text or as JSON.
void printConfiguration(const platform::WidgetConfiguration& configuration, const Answers& answers, std::ostream& out);
void printConfigurationJSON(const platform::WidgetConfiguration& configuration, const Answers& answers,
                            std::ostream& out);

// Each link with its frame, and the tiles and titles inside (a title with its
// lines, size and font), in the widget's coordinates.
void printLayout(const platform::PlacedWidget& widget, std::ostream& out);

} // namespace glancepad::cli
