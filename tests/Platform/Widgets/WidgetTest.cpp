/*
 * Checks widgets from timeline to picture: family sizes and margins, reload policies, the entries
 * a configuration passes on, the layout and the writing of a snapshot. CountProvider supplies
 * entries whose date, relevance and text all follow from a known start and a count, so a value can
 * be traced through StaticConfiguration to the WidgetEntry that comes out. The layout tests work
 * on views directly, and the last test writes a laid out widget under conditions that make the
 * write fail.
 */
#include <Platform/Widget.h>
#include <Platform/WidgetHost.h>

#include "ChildProcess.h"
#include "FileBytes.h"
#include "ImageFiles.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace platform;

// The score is a tenth of the count, so an entry counting 3 has relevance 0.3 and can be told from
// its neighbours by score as well as by text.
struct CountEntry : TimelineEntry {
    Date date;
    int count = 0;
    std::optional<TimelineEntryRelevance> relevance() const { return TimelineEntryRelevance{count / 10.0, {}}; }
};

// Counts down three entries a minute apart, then asks again after the last.
class CountProvider : public TimelineProvider<CountEntry> {
public:
    explicit CountProvider(Date start) : start_(start) {}
    // The leading empty braces initialise the TimelineEntry base, which comes before date and
    // count in the aggregate.
    CountEntry placeholder(const Context&) const override { return {{}, start_, 0}; }
    void getSnapshot(const Context& context, std::function<void(CountEntry)> completion) const override {
        // The count shows which context arrived: 9 for a preview, 1 otherwise.
        completion({{}, start_, context.isPreview ? 9 : 1});
    }
    void getTimeline(const Context&, std::function<void(Timeline<CountEntry>)> completion) const override {
        Timeline<CountEntry> timeline{{}, TimelineReloadPolicy::atEnd()};
        // Counts 3, 2 and 1 fall 0, 1 and 2 minutes after the start, so the entries are in
        // ascending order of date.
        for (int i = 3; i > 0; --i)
            timeline.entries.push_back({{}, start_ + std::chrono::minutes(3 - i), i});
        // Runs before getTimeline returns, which lets the test look at the answer straight after
        // the call.
        completion(timeline);
    }

private:
    Date start_;
};

TEST(Widget, FamiliesHaveTheReferencePhonesSizesAndMargins) {
    struct Case {
        WidgetFamily family;
        const char* name;
        // Empty for a family that has no size on this phone; layoutWidget then returns nothing, as
        // the last check of this test shows.
        std::optional<ui::Size> size;
        double margin;
    } cases[] = {
        {WidgetFamily::systemSmall, "systemSmall", ui::Size{170, 170}, 16},
        {WidgetFamily::systemMedium, "systemMedium", ui::Size{364, 170}, 16},
        {WidgetFamily::systemLarge, "systemLarge", ui::Size{364, 382}, 16},
        {WidgetFamily::systemExtraLarge, "systemExtraLarge", std::nullopt, 16},
        {WidgetFamily::accessoryCircular, "accessoryCircular", ui::Size{76, 76}, 0},
        {WidgetFamily::accessoryRectangular, "accessoryRectangular", ui::Size{172, 76}, 0},
        {WidgetFamily::accessoryInline, "accessoryInline", ui::Size{257, 26}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(widgetFamilyName(c.family), c.name);
        // Together with the line above this checks the round trip, so a name and its family must
        // map to each other in both directions.
        EXPECT_EQ(widgetFamilyNamed(c.name), c.family);
        EXPECT_EQ(widgetPointSize(c.family), c.size) << c.name;
        EXPECT_EQ(defaultWidgetContentMargins(c.family), (ui::EdgeInsets{c.margin, c.margin, c.margin, c.margin}));
    }
    EXPECT_FALSE(widgetFamilyNamed("systemHuge"));
    EXPECT_FALSE(layoutWidget(ui::Spacer(), WidgetFamily::systemExtraLarge));
}

TEST(Widget, ReloadPolicies) {
    // The clock's epoch is the start of 1970, which has 365 days, so this is exactly the start of
    // 1971.
    const Date when = Date{} + std::chrono::hours(24 * 365);
    EXPECT_EQ(describe(TimelineReloadPolicy::never()), "never");
    EXPECT_EQ(describe(TimelineReloadPolicy::atEnd()), "atEnd");
    EXPECT_EQ(describe(TimelineReloadPolicy::after(when)), "after 1971-01-01T00:00:00.000Z");
    EXPECT_EQ(TimelineReloadPolicy::after(when).date(), when);
    EXPECT_FALSE(TimelineReloadPolicy::never().date());
    EXPECT_NE(TimelineReloadPolicy::never(), TimelineReloadPolicy::atEnd());
}

// The configuration hands the system each entry with its date, relevance and view.
TEST(Widget, StaticConfigurationPassesEntriesThrough) {
    const Date start = std::chrono::system_clock::now();
    const WidgetConfiguration configuration =
        StaticConfiguration("Count", CountProvider(start),
                            [](const CountEntry& entry) { return ui::Text::verbatim(std::to_string(entry.count)); })
            .configurationDisplayName("Counter");
    EXPECT_EQ(configuration.kind(), "Count");
    EXPECT_EQ(configuration.configurationDisplayName(), ui::LocalizedStringKey("Counter"));
    EXPECT_FALSE(configuration.description());
    // No families were named above, so this is the default list: the system families without the
    // accessory ones.
    EXPECT_EQ(configuration.supportedFamilies(),
              (std::vector{WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge,
                           WidgetFamily::systemExtraLarge}));

    // Counts the answers, since a completion that runs twice would otherwise go unnoticed. The
    // assertion on it also guards the dereference of timeline below.
    int calls = 0;
    std::optional<WidgetTimeline> timeline;
    configuration.getTimeline(widgetContext(WidgetFamily::systemSmall), [&](WidgetTimeline answer) {
        ++calls;
        timeline = std::move(answer);
    });
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(timeline->entries.size(), 3u);
    EXPECT_EQ(timeline->policy, TimelineReloadPolicy::atEnd());
    EXPECT_EQ(timeline->entries[2].date, start + std::chrono::minutes(2));
    // The first entry counts 3, hence 3 / 10; the second, checked next, counts 2 and its view
    // shows that number.
    EXPECT_EQ(timeline->entries[0].relevance->score, 0.3);
    EXPECT_EQ(timeline->entries[1].view.as<ui::TextNode>()->content, "2");

    std::optional<WidgetEntry> snapshot;
    // The second argument marks the context as a preview, so the provider answers with 9 instead
    // of 1.
    configuration.getSnapshot(widgetContext(WidgetFamily::systemSmall, true), [&](WidgetEntry e) { snapshot = e; });
    EXPECT_EQ(snapshot->view.as<ui::TextNode>()->content, "9");
    EXPECT_EQ(configuration.placeholder(widgetContext(WidgetFamily::systemSmall)).date, start);
    EXPECT_TRUE(configuration.relevance().get().attributes.empty());  // the default: no relevance
}

TEST(Widget, ContentSitsInsideTheMarginsOnItsContainerBackground) {
    // The spacer has a minimum length of 0 and the frame grows without limit, so the content takes
    // whatever room the margins leave.
    const ui::AnyView content = ui::Spacer(0)
                                    .frame(ui::FlexibleFrame{.maxWidth = ui::infinity, .maxHeight = ui::infinity})
                                    .containerBackground(ui::Colors::white, ui::ContainerBackgroundPlacement::widget);
    const auto widget = layoutWidget(content, WidgetFamily::systemSmall);
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->size, (ui::Size{170, 170}));
    // 16 points of margin on each side leave 170 - 2 * 16 = 138 points.
    EXPECT_EQ(widget->content.frame, (Rect{16, 16, 138, 138}));
    EXPECT_EQ(widget->containerBackground, ui::Colors::white);
    EXPECT_FALSE(layoutWidget(ui::Spacer(), WidgetFamily::systemSmall)->containerBackground);
}

// A widget snapshot that cannot be written (a full disk: a file-size limit in
// a child process; a missing directory) keeps the old file whole, leaves no
// temporary file and says which file and why.
TEST(Widget, AFailedSnapshotKeepsTheOldFileAndSaysWhy) {
    const common::ScratchDirectory dir;
    const auto widget = layoutWidget(ui::Spacer().containerBackground(ui::Colors::white,
                                                                      ui::ContainerBackgroundPlacement::widget),
                                     WidgetFamily::systemSmall);
    ASSERT_TRUE(widget);
    const std::string older = "an older picture";
    const struct {
        std::filesystem::path file;
        // The largest file in bytes that the child may write. Empty means no limit, and the
        // attempt then runs in this process.
        std::optional<std::uint64_t> sizeLimit;
        const char* says;
    } cases[] = {
        {dir.path() / "widget.png", 0, "File too large"},
        {dir.path() / "widget.png", 1000, "File too large"},  // the picture is larger
        {dir.path() / "no-such-dir" / "widget.png", std::nullopt, "No such file or directory"},
    };
    for (const auto& c : cases) {
        // Written anew for each case, so that damage done by one case cannot decide the next.
        tests::helpers::writeBytes(dir.path() / "widget.png", older);
        // Collects its checks in ChildChecks and returns the verdict, because a failed gtest
        // expectation inside a child process would not be recorded in the parent. The same
        // function serves both ways of running it.
        auto attempt = [&] {
            tests::helpers::ChildChecks checks;
            Error error;
            checks.expect(!writeSnapshotPNG(*widget, c.file, 2, &error), "the write fails");
            checks.expect(error.description.find(c.file.string()) != std::string::npos, "the error names the file");
            checks.expect(error.description.find(c.says) != std::string::npos, c.says);
            return checks.passed();
        };
        // With a limit the verdict comes back as the child's result, where 0 means that the checks
        // passed; without one it is the returned value itself.
        if (c.sizeLimit) EXPECT_EQ(tests::helpers::runWithFileSizeLimit(*c.sizeLimit, attempt), 0) << c.says;
        else EXPECT_TRUE(attempt()) << c.says;
        const auto bytes = tests::helpers::readFileBytes(dir.path() / "widget.png");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), older);
        // The old picture must be the one entry left, which rules out a leftover temporary file
        // and a newly created no-such-dir alike.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "a temporary file stayed";
    }
}

} // namespace
