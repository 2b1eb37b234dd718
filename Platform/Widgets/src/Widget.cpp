#include <Platform/Widget.h>

#include <array>
#include <utility>

namespace platform {
namespace {

constexpr std::array<std::pair<WidgetFamily, std::string_view>, 7> familyNames{{
    {WidgetFamily::systemSmall, "systemSmall"},
    {WidgetFamily::systemMedium, "systemMedium"},
    {WidgetFamily::systemLarge, "systemLarge"},
    {WidgetFamily::systemExtraLarge, "systemExtraLarge"},
    {WidgetFamily::accessoryCircular, "accessoryCircular"},
    {WidgetFamily::accessoryRectangular, "accessoryRectangular"},
    {WidgetFamily::accessoryInline, "accessoryInline"},
}};

bool isAccessory(WidgetFamily family) {
    return family == WidgetFamily::accessoryCircular || family == WidgetFamily::accessoryRectangular ||
           family == WidgetFamily::accessoryInline;
}

} // namespace

std::string_view widgetFamilyName(WidgetFamily family) {
    for (const auto& [known, name] : familyNames)
        if (known == family) return name;
    return "unknown";
}

std::optional<WidgetFamily> widgetFamilyNamed(std::string_view name) {
    for (const auto& [family, known] : familyNames)
        if (known == name) return family;
    return std::nullopt;
}

std::optional<ui::Size> widgetPointSize(WidgetFamily family) {
    switch (family) {
    case WidgetFamily::systemSmall: return ui::Size{170, 170};
    case WidgetFamily::systemMedium: return ui::Size{364, 170};
    case WidgetFamily::systemLarge: return ui::Size{364, 382};
    case WidgetFamily::systemExtraLarge: return std::nullopt;
    case WidgetFamily::accessoryCircular: return ui::Size{76, 76};
    case WidgetFamily::accessoryRectangular: return ui::Size{172, 76};
    case WidgetFamily::accessoryInline: return ui::Size{257, 26};
    }
    return std::nullopt;
}

ui::EdgeInsets defaultWidgetContentMargins(WidgetFamily family) {
    if (isAccessory(family)) return {};
    return {16, 16, 16, 16};
}

std::string describe(const TimelineReloadPolicy& policy) {
    switch (policy.kind()) {
    case TimelineReloadPolicy::Kind::atEnd: return "atEnd";
    case TimelineReloadPolicy::Kind::never: return "never";
    case TimelineReloadPolicy::Kind::after: return "after " + iso8601String(*policy.date());
    }
    return {};
}

WidgetConfiguration::WidgetConfiguration(std::string kind, Source source)
    : kind_(std::move(kind)),
      source_(std::make_shared<const Source>(std::move(source))),
      families_{WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge,
                WidgetFamily::systemExtraLarge} {}

WidgetConfiguration WidgetConfiguration::configurationDisplayName(ui::LocalizedStringKey name) const {
    WidgetConfiguration changed = *this;
    changed.displayName_ = std::move(name);
    return changed;
}

WidgetConfiguration WidgetConfiguration::description(ui::LocalizedStringKey text) const {
    WidgetConfiguration changed = *this;
    changed.description_ = std::move(text);
    return changed;
}

WidgetConfiguration WidgetConfiguration::supportedFamilies(std::vector<WidgetFamily> families) const {
    WidgetConfiguration changed = *this;
    changed.families_ = std::move(families);
    return changed;
}

WidgetEntry WidgetConfiguration::placeholder(const TimelineProviderContext& context) const {
    return source_->placeholder(context);
}

void WidgetConfiguration::getSnapshot(const TimelineProviderContext& context,
                                      std::function<void(WidgetEntry)> completion) const {
    source_->snapshot(context, std::move(completion));
}

void WidgetConfiguration::getTimeline(const TimelineProviderContext& context,
                                      std::function<void(WidgetTimeline)> completion) const {
    source_->timeline(context, std::move(completion));
}

std::future<WidgetRelevance> WidgetConfiguration::relevance() const {
    return source_->relevance();
}

} // namespace platform
