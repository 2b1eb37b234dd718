#include <Glancepad/Glancepad.h>

#include <Glancepad/GlancepadEntryView.h>
#include <Glancepad/Provider.h>

using namespace platform;

WidgetConfiguration Glancepad::body() const {
    return StaticConfiguration(kind_, Provider(),
                               [](const SimpleEntry&) {
                                   return ui::AnyView(GlancepadEntryView())
                                       .containerBackground(ui::Colors::white, ui::ContainerBackgroundPlacement::widget);
                               })
        .configurationDisplayName("Tovra Shortcuts")
        .description("Edit a photo or open the camera in one tap.")
        .supportedFamilies({WidgetFamily::systemSmall});
}

std::vector<std::shared_ptr<const Widget>> GlancepadBundle::body() const {
    return {std::make_shared<const Glancepad>()};
}
