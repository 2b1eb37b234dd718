#pragma once

#include <Platform/Widget.h>

// The widget's only entry: it shows the same shortcuts at any time.
struct SimpleEntry : platform::TimelineEntry {
    platform::Date date;
};

// Answers at once, on the caller's thread, and ignores the context: every
// entry carries the current time, and the one timeline never asks to be
// reloaded because the content never changes.
class Provider : public platform::TimelineProvider<SimpleEntry> {
public:
    SimpleEntry placeholder(const Context& context) const override;
    void getSnapshot(const Context& context, std::function<void(SimpleEntry)> completion) const override;
    void getTimeline(const Context& context, std::function<void(platform::Timeline<SimpleEntry>)> completion) const override;
};
