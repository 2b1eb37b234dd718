// glancepad: asks the home-screen widget for its configuration and timeline
// the way the system does, and shows, draws or taps the entry it would display.

#include "WidgetReport.h"

#include <Common/OutputClash.h>
#include <Common/PrintableText.h>
#include <Glancepad/Glancepad.h>
#include <Platform/Bundle.h>
#include <Platform/WidgetHost.h>

#include <CLI/CLI.hpp>
#include <ProgramArguments.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <iostream>

using namespace platform;
using common::printableText;

namespace {

// Exit statuses (docs/glancepad.md).
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

struct Options {
    std::string language;
    std::string bundle = GLANCEPAD_BUNDLE_DIR;
    bool json = false;
    bool layout = false;
    std::string snapshot;
    int scale = 2;
    std::vector<std::string> taps;
};

std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "X,Y" in points.
std::optional<ui::Point> parsePoint(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto x = parseNumber(text.substr(0, comma)), y = parseNumber(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return ui::Point{*x, *y};
}

// The system's questions to the provider, each answered through its completion.
glancepad::cli::Answers ask(const WidgetConfiguration& configuration, WidgetFamily family) {
    const TimelineProviderContext context = widgetContext(family);
    std::optional<WidgetEntry> snapshot;
    std::optional<WidgetTimeline> timeline;
    configuration.getSnapshot(widgetContext(family, true), [&](WidgetEntry entry) { snapshot = std::move(entry); });
    configuration.getTimeline(context, [&](WidgetTimeline answer) { timeline = std::move(answer); });
    return {configuration.placeholder(context), std::move(*snapshot), std::move(*timeline)};
}

int run(const Options& options) {
    std::vector<std::string> languages = Bundle::languagesFromEnvironment();
    if (!options.language.empty()) languages.insert(languages.begin(), options.language);
    Bundle::setMainBundle(options.bundle, languages);

    std::vector<ui::Point> taps;
    for (const std::string& tap : options.taps) {
        const auto point = parsePoint(tap);
        if (!point) {
            std::cerr << "glancepad: --tap " << printableText(tap) << ": expected X,Y in points, e.g. 40,48\n";
            return kBadArguments;
        }
        taps.push_back(*point);
    }
    // The snapshot must not replace a file the widget reads (its tables, its icons).
    if (!options.snapshot.empty()) {
        std::vector<std::string> inputs;
        for (const auto& file : Bundle::mainBundle().resourceFiles()) inputs.push_back(file.string());
        if (const auto clash = common::outputClashProblem(options.snapshot, inputs)) {
            std::cerr << "glancepad: --snapshot: " << printableText(*clash) << ": not written over\n";
            return kFailed;
        }
    }

    const GlancepadBundle bundle;
    const auto widgets = bundle.body();
    const WidgetConfiguration configuration = widgets.front()->body();
    const WidgetFamily family = configuration.supportedFamilies().front();
    const glancepad::cli::Answers answers = ask(configuration, family);

    const bool showsEntry = options.layout || !options.snapshot.empty() || !taps.empty();
    if (!showsEntry) {
        if (options.json) glancepad::cli::printConfigurationJSON(configuration, answers, std::cout);
        else glancepad::cli::printConfiguration(configuration, answers, std::cout);
        return 0;
    }
    if (answers.timeline.entries.empty()) {
        std::cerr << "glancepad: the timeline has no entry to show\n";
        return kFailed;
    }
    // The home screen shows the timeline's first entry.
    const auto widget = layoutWidget(answers.timeline.entries.front().view, family);
    if (!widget) {
        std::cerr << "glancepad: the family " << widgetFamilyName(family) << " does not exist on this phone\n";
        return kFailed;
    }
    if (options.layout) glancepad::cli::printLayout(*widget, std::cout);
    int status = 0;
    if (!options.snapshot.empty()) {
        Error failure;
        if (writeSnapshotPNG(*widget, options.snapshot, options.scale, &failure)) {
            std::cout << "snapshot: " << printableText(options.snapshot) << " (" << widget->size.width * options.scale
                      << " x " << widget->size.height * options.scale << " pixels)\n";
        } else {
            std::cerr << "glancepad: no snapshot written: " << printableText(failure.description) << '\n';
            status = kFailed;
        }
    }
    for (std::size_t i = 0; i < taps.size(); ++i) {
        const auto link = linkAt(*widget, taps[i]);
        std::cout << "tap " << printableText(options.taps[i]) << ": "
                  << (link ? "opens " + link->absoluteString() : std::string("no link")) << '\n';
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"glancepad: the home-screen widget as the system sees it"};
    Options options;
    app.add_option("--language", options.language, "Preferred language (en, de)");
    app.add_option("--bundle", options.bundle, "The extension's bundle directory")->check(CLI::ExistingDirectory);
    app.add_flag("--json", options.json, "Print the configuration and timeline as JSON");
    app.add_flag("--layout", options.layout, "Print where the links, tiles and titles are");
    app.add_option("--snapshot", options.snapshot, "Draw the widget into this PNG file");
    app.add_option("--scale", options.scale, "Pixels a point for --snapshot")->check(CLI::IsMember({1, 2, 3}));
    app.add_option("--tap", options.taps, "Tap at X,Y (points from the widget's top-left corner)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return program_arguments::answerParseError("glancepad", app, error);
    }
    try {
        return run(options);
    } catch (const std::exception& failure) {
        std::cerr << "glancepad: " << printableText(failure.what()) << '\n';
    } catch (...) {
        std::cerr << "glancepad: an unknown failure\n";
    }
    return kFailed;
}
