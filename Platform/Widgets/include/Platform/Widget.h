#pragma once

// The widget framework: a bundle of widgets, each declared by a configuration
// that names its kind, the provider of its timeline and the view of each entry.

#include <Platform/Date.h>
#include <Platform/DeclarativeView.h>

#include <concepts>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The sizes a widget can take, in the platform's order.
enum class WidgetFamily {
    systemSmall, systemMedium, systemLarge, systemExtraLarge,
    accessoryCircular, accessoryRectangular, accessoryInline,
};

// "systemSmall", ...
std::string_view widgetFamilyName(WidgetFamily family);
std::optional<WidgetFamily> widgetFamilyNamed(std::string_view name);

// The family's size in points on our reference phone, a 430 × 932-point screen
// (the 6.7-inch models): small 170 × 170, medium 364 × 170, large 364 × 382,
// circular 76 × 76, rectangular 172 × 76, inline 257 × 26. Extra large exists
// on tablets only: nothing.
std::optional<ui::Size> widgetPointSize(WidgetFamily family);

// The margins the system keeps around a widget's content unless it opts out:
// 16 points on every edge for the home-screen families, none for the accessory ones.
ui::EdgeInsets defaultWidgetContentMargins(WidgetFamily family);

struct TimelineEntryRelevance {
    double score = 0;
    std::chrono::duration<double> duration{0};
};

// The base of timeline entries: each has a `date` (when the system should show
// it) and may say how relevant it is; by default it says nothing.
struct TimelineEntry {
    std::optional<TimelineEntryRelevance> relevance() const { return std::nullopt; }
};

template <class E>
concept TimelineEntryType = std::copy_constructible<E> && requires(const E& entry) {
    { entry.date } -> std::convertible_to<Date>;
    { entry.relevance() } -> std::convertible_to<std::optional<TimelineEntryRelevance>>;
};

// When the system asks for the next timeline: after the last entry's date,
// never on its own, or after a given date.
class TimelineReloadPolicy {
public:
    enum class Kind { atEnd, never, after };

    static TimelineReloadPolicy atEnd() { return TimelineReloadPolicy(Kind::atEnd, std::nullopt); }
    static TimelineReloadPolicy never() { return TimelineReloadPolicy(Kind::never, std::nullopt); }
    static TimelineReloadPolicy after(Date date) { return TimelineReloadPolicy(Kind::after, date); }

    Kind kind() const { return kind_; }
    // The date of `after`; nothing for the others.
    std::optional<Date> date() const { return date_; }
    friend bool operator==(const TimelineReloadPolicy&, const TimelineReloadPolicy&) = default;

private:
    TimelineReloadPolicy(Kind kind, std::optional<Date> date) : kind_(kind), date_(date) {}
    Kind kind_;
    std::optional<Date> date_;
};

// "atEnd", "never" or "after <date>".
std::string describe(const TimelineReloadPolicy& policy);

template <TimelineEntryType Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy = TimelineReloadPolicy::atEnd();
};

// What the system tells a provider about the widget it asks for.
struct TimelineProviderContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    ui::Size displaySize;
    bool isPreview = false;  // for the widget gallery
};

// When a widget is relevant; the default is no relevance at all.
struct WidgetRelevanceAttribute {
    Date start, end;
};
struct WidgetRelevance {
    std::vector<WidgetRelevanceAttribute> attributes;
};

// A provider of timeline entries. The system may call any of these at any time
// and does not wait for them to finish; the completions may be called later.
template <TimelineEntryType E>
class TimelineProvider {
public:
    using Entry = E;
    using Context = TimelineProviderContext;

    virtual ~TimelineProvider() = default;

    // An entry to show while the real one is prepared, at once.
    virtual Entry placeholder(const Context& context) const = 0;
    // The entry for a transient appearance (e.g. the widget gallery), given to `completion` once.
    virtual void getSnapshot(const Context& context, std::function<void(Entry)> completion) const = 0;
    // The entries to show from now on and when to ask again, given to `completion` once.
    virtual void getTimeline(const Context& context, std::function<void(Timeline<Entry>)> completion) const = 0;
    // Asynchronous: the relevance arrives through the future. The default is none.
    virtual std::future<WidgetRelevance> relevance() const {
        std::promise<WidgetRelevance> none;
        none.set_value({});
        return none.get_future();
    }
};

template <class P>
concept TimelineProviderType =
    std::derived_from<P, TimelineProvider<typename P::Entry>> && std::copy_constructible<P>;

// A timeline entry as the system keeps it: its date and relevance with the view it shows.
struct WidgetEntry {
    Date date;
    std::optional<TimelineEntryRelevance> relevance;
    ui::AnyView view;
};

struct WidgetTimeline {
    std::vector<WidgetEntry> entries;
    TimelineReloadPolicy policy = TimelineReloadPolicy::atEnd();
};

// A widget's declaration, whatever its entry type. Each setting has a getter
// and a modifier of the same name that returns a changed copy.
class WidgetConfiguration {
public:
    const std::string& kind() const { return kind_; }

    const std::optional<ui::LocalizedStringKey>& configurationDisplayName() const { return displayName_; }
    WidgetConfiguration configurationDisplayName(ui::LocalizedStringKey name) const;
    const std::optional<ui::LocalizedStringKey>& description() const { return description_; }
    WidgetConfiguration description(ui::LocalizedStringKey text) const;
    // Every home-screen family unless narrowed.
    const std::vector<WidgetFamily>& supportedFamilies() const { return families_; }
    WidgetConfiguration supportedFamilies(std::vector<WidgetFamily> families) const;

    // The system's side: the provider's answers with each entry's view.
    WidgetEntry placeholder(const TimelineProviderContext& context) const;
    void getSnapshot(const TimelineProviderContext& context, std::function<void(WidgetEntry)> completion) const;
    void getTimeline(const TimelineProviderContext& context, std::function<void(WidgetTimeline)> completion) const;
    std::future<WidgetRelevance> relevance() const;

protected:
    struct Source {
        std::function<WidgetEntry(const TimelineProviderContext&)> placeholder;
        std::function<void(const TimelineProviderContext&, std::function<void(WidgetEntry)>)> snapshot;
        std::function<void(const TimelineProviderContext&, std::function<void(WidgetTimeline)>)> timeline;
        std::function<std::future<WidgetRelevance>()> relevance;
    };
    WidgetConfiguration(std::string kind, Source source);

private:
    std::string kind_;
    std::shared_ptr<const Source> source_;
    std::optional<ui::LocalizedStringKey> displayName_;
    std::optional<ui::LocalizedStringKey> description_;
    std::vector<WidgetFamily> families_;
};

// A configuration without user-editable settings: a kind, a provider and the
// view of each entry.
class StaticConfiguration : public WidgetConfiguration {
public:
    template <TimelineProviderType P>
    StaticConfiguration(std::string kind, P provider, std::function<ui::AnyView(const typename P::Entry&)> content)
        : WidgetConfiguration(std::move(kind), sourceOf(std::make_shared<const P>(std::move(provider)),
                                                        std::move(content))) {}

private:
    template <class P>
    static Source sourceOf(std::shared_ptr<const P> provider,
                           std::function<ui::AnyView(const typename P::Entry&)> content) {
        using Entry = typename P::Entry;
        auto entryOf = [content](const Entry& entry) { return WidgetEntry{entry.date, entry.relevance(), content(entry)}; };
        Source source;
        source.placeholder = [provider, entryOf](const TimelineProviderContext& context) {
            return entryOf(provider->placeholder(context));
        };
        source.snapshot = [provider, entryOf](const TimelineProviderContext& context,
                                              std::function<void(WidgetEntry)> completion) {
            provider->getSnapshot(context, [entryOf, completion](Entry entry) { completion(entryOf(entry)); });
        };
        source.timeline = [provider, entryOf](const TimelineProviderContext& context,
                                              std::function<void(WidgetTimeline)> completion) {
            provider->getTimeline(context, [entryOf, completion](Timeline<Entry> timeline) {
                WidgetTimeline shown{{}, timeline.policy};
                for (const Entry& entry : timeline.entries) shown.entries.push_back(entryOf(entry));
                completion(std::move(shown));
            });
        };
        source.relevance = [provider] { return provider->relevance(); };
        return source;
    }
};

class Widget {
public:
    virtual ~Widget() = default;
    virtual WidgetConfiguration body() const = 0;
};

// The entry point of a widget extension: the widgets it offers.
class WidgetBundle {
public:
    virtual ~WidgetBundle() = default;
    virtual std::vector<std::shared_ptr<const Widget>> body() const = 0;
};

} // namespace platform
