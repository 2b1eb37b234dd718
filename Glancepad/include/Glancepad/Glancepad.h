#pragma once

#include <Platform/Widget.h>

#include <memory>
#include <string>
#include <vector>

// The home-screen widget: a static configuration of the small family whose
// entries show `GlancepadEntryView` on white.
class Glancepad : public platform::Widget {
public:
    // The name the system knows the widget by, and reloads its timeline under.
    const std::string& kind() const { return kind_; }

    platform::WidgetConfiguration body() const override;

private:
    std::string kind_ = "Glancepad";
};

// The extension's entry: the one widget it offers.
class GlancepadBundle : public platform::WidgetBundle {
public:
    std::vector<std::shared_ptr<const platform::Widget>> body() const override;
};
