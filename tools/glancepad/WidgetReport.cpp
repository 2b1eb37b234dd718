#include "WidgetReport.h"

#include <Common/PrintableText.h>
#include <Platform/Bundle.h>

#include <nlohmann/json.hpp>

#include <sstream>

using namespace platform;

namespace glancepad::cli {
namespace {

std::string localized(const std::optional<ui::LocalizedStringKey>& key) {
    if (!key) return "(none)";
    return Bundle::mainBundle().localizedStringForKey(key->key, {});
}

// The bundle's texts as printed on a line: a control character shown escaped.
std::string shownLocalized(const std::optional<ui::LocalizedStringKey>& key) {
    return common::printableText(localized(key));
}

// Lengths without trailing zeros: 170, 31.7.
std::string number(double value) {
    std::ostringstream text;
    text.precision(4);
    text << value;
    return text.str();
}

std::string frameText(const Rect& frame) {
    return number(frame.x) + "," + number(frame.y) + " " + number(frame.width) + "x" + number(frame.height);
}

std::string familyText(WidgetFamily family) {
    std::string text(widgetFamilyName(family));
    const auto size = widgetPointSize(family);
    if (!size) return text + " (not on this phone)";
    const ui::EdgeInsets margins = defaultWidgetContentMargins(family);
    return text + " (" + number(size->width) + " x " + number(size->height) + " points, content margins " +
           number(margins.top) + ")";
}

void printTitle(const ui::PlacedView& placed, std::ostream& out) {
    const ui::TextFit& fit = *placed.text;
    out << "    title \"";
    for (std::size_t i = 0; i < fit.lines.size(); ++i) out << (i ? " / " : "") << common::printableText(fit.lines[i]);
    out << "\": " << frameText(placed.frame) << ", " << fit.lines.size() << (fit.lines.size() == 1 ? " line" : " lines")
        << " at " << number(fit.pointSize) << " pt (" << ui::fontFaceName(placed.environment.font) << ")"
        << (fit.truncated ? ", truncated" : "") << '\n';
}

} // namespace

void printConfiguration(const WidgetConfiguration& configuration, const Answers& answers, std::ostream& out) {
    out << "widget: " << configuration.kind() << '\n';
    out << "  display name: " << shownLocalized(configuration.configurationDisplayName()) << '\n';
    out << "  description: " << shownLocalized(configuration.description()) << '\n';
    for (WidgetFamily family : configuration.supportedFamilies()) out << "  family: " << familyText(family) << '\n';
    out << "placeholder: " << iso8601String(answers.placeholder.date) << '\n';
    out << "snapshot: " << iso8601String(answers.snapshot.date) << '\n';
    const auto& entries = answers.timeline.entries;
    out << "timeline: " << entries.size() << (entries.size() == 1 ? " entry" : " entries") << ", reload policy "
        << describe(answers.timeline.policy) << '\n';
    for (std::size_t i = 0; i < entries.size(); ++i)
        out << "  entry " << i + 1 << ": " << iso8601String(entries[i].date)
            << (entries[i].relevance ? ", relevance " + number(entries[i].relevance->score) : "") << '\n';
}

void printConfigurationJSON(const WidgetConfiguration& configuration, const Answers& answers, std::ostream& out) {
    nlohmann::ordered_json families = nlohmann::ordered_json::array();
    for (WidgetFamily family : configuration.supportedFamilies()) {
        nlohmann::ordered_json item{{"name", widgetFamilyName(family)}};
        if (const auto size = widgetPointSize(family)) {
            item["width"] = size->width;
            item["height"] = size->height;
            item["contentMargin"] = defaultWidgetContentMargins(family).top;
        }
        families.push_back(std::move(item));
    }
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const WidgetEntry& entry : answers.timeline.entries) entries.push_back({{"date", iso8601String(entry.date)}});
    const nlohmann::ordered_json report{
        {"kind", configuration.kind()},
        {"displayName", localized(configuration.configurationDisplayName())},
        {"description", localized(configuration.description())},
        {"supportedFamilies", families},
        {"placeholder", {{"date", iso8601String(answers.placeholder.date)}}},
        {"snapshot", {{"date", iso8601String(answers.snapshot.date)}}},
        {"timeline", {{"entries", entries}, {"policy", describe(answers.timeline.policy)}}},
    };
    // JSON escapes control characters itself; bytes that are not UTF-8 become U+FFFD instead of an exception.
    out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void printLayout(const PlacedWidget& widget, std::ostream& out) {
    out << "layout: " << widgetFamilyName(widget.family) << ", " << number(widget.size.width) << " x "
        << number(widget.size.height) << " points, content margins " << number(widget.contentMargins.top) << '\n';
    for (const ui::PlacedView* link : ui::placedViewsOf<ui::LinkNode>(widget.content)) {
        out << "  link " << link->view.as<ui::LinkNode>()->destination.absoluteString() << ": "
            << frameText(link->frame) << '\n';
        for (const ui::PlacedView* tile : ui::placedViewsOf<ui::ClipShapeNode>(*link))
            out << "    tile: " << frameText(tile->frame) << '\n';
        for (const ui::PlacedView* text : ui::placedViewsOf<ui::TextNode>(*link))
            if (text->text) printTitle(*text, out);
    }
}

} // namespace glancepad::cli
