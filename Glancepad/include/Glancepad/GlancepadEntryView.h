#pragma once

#include <Platform/DeclarativeView.h>

#include <string_view>

// Two shortcut rows, the photo editor on top and the camera at the bottom,
// each opening the host application through its deep link.
class GlancepadEntryView {
public:
    static constexpr std::string_view editorLink = "tovrascheme://openEditor?target=editor";
    static constexpr std::string_view cameraLink = "tovrascheme://openCamera?target=camera";

    platform::ui::AnyView body() const;
};
