/*
 * Checks a widget with two shortcut rows from its declaration down to its pixels. The first tests
 * read the provider, the configuration and the view tree directly; the later ones take an entry's
 * view, lay it out for the small family and look at frames, links, fitted titles or the PNG drawn
 * from it. Icons and titles come from the main bundle, which is global state: the fixture points
 * it at the widget's English bundle before each test, and a test that needs other strings or none
 * sets it again before it builds the widget.
 */
#include <Glancepad/Glancepad.h>
#include <Glancepad/GlancepadEntryView.h>
#include <Glancepad/Provider.h>

#include <Platform/Bundle.h>
#include <Platform/Image.h>
#include <Platform/WidgetHost.h>

#include "FileBytes.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace platform;
using namespace platform::ui;

class GlancepadTest : public ::testing::Test {
protected:
    // Runs before every test, so a bundle that an earlier test switched to does not carry over.
    GlancepadTest() { Bundle::setMainBundle(GLANCEPAD_BUNDLE_DIR, {"en"}); }

    static WidgetConfiguration configuration() { return Glancepad().body(); }

    // The widget as the home screen shows the timeline's entry.
    static PlacedWidget shownWidget() {
        // The answer arrives through a callback, and the optional is read right after the call, so
        // getTimeline() has to answer before it returns.
        std::optional<WidgetTimeline> timeline;
        configuration().getTimeline(widgetContext(WidgetFamily::systemSmall),
                                    [&](WidgetTimeline answer) { timeline = std::move(answer); });
        return *layoutWidget(timeline->entries.at(0).view, WidgetFamily::systemSmall);
    }

    // Row 0 is the editor's title and row 1 the camera's, in the order the text nodes were placed.
    // The fit belongs to the placed widget, so pass a named widget that outlives the reference,
    // not a temporary.
    static const TextFit& titleFit(const PlacedWidget& widget, std::size_t row) {
        return *placedViewsOf<TextNode>(widget.content).at(row)->text;
    }
};

// A bundle with the widget's assets and an English table of our own.
class CustomStrings {
public:
    explicit CustomStrings(const std::string& table) {
        // The main bundle is replaced as a whole, so the icons must be copied along with the new
        // table or the tiles would be empty.
        std::filesystem::copy(std::filesystem::path(GLANCEPAD_BUNDLE_DIR) / "Assets", dir_.path() / "Assets");
        std::filesystem::create_directories(dir_.path() / "en.lproj");
        // The temporary stream closes the table at the end of this statement, before the bundle is
        // set and anything can look a string up.
        std::ofstream(dir_.path() / "en.lproj" / "Localizable.strings") << table;
        Bundle::setMainBundle(dir_.path(), {"en"});
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    common::ScratchDirectory dir_;
};

// The pixel at `x`, `y` (pixels) of a PNG: red, green, blue, alpha.
std::array<int, 4> pixel(const platform::Image& image, std::uint32_t x, std::uint32_t y) {
    // Rows follow each other without gaps, four bytes to a pixel. In a picture 340 wide, pixel 32,
    // 44 starts at (44 * 340 + 32) * 4 = 59968. The coordinates must lie inside the image, as
    // nothing here checks them.
    const std::uint8_t* p = image.rgba().data() + (std::size_t{y} * image.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(GlancepadTest, ProviderAnswersWithTheCurrentTimeAndOneEntryThatNeverReloads) {
    const Provider provider;
    const auto context = widgetContext(WidgetFamily::systemSmall);
    // Two clock readings bracket all three calls, so the dates can be checked against the current
    // time without a fake clock.
    const Date before = std::chrono::system_clock::now();
    const SimpleEntry placeholder = provider.placeholder(context);
    // Counted because a completion that runs twice would otherwise just overwrite the first answer
    // unnoticed.
    int snapshots = 0, timelines = 0;
    std::optional<SimpleEntry> snapshot;
    std::optional<Timeline<SimpleEntry>> timeline;
    provider.getSnapshot(widgetContext(WidgetFamily::systemSmall, true), [&](SimpleEntry entry) {
        ++snapshots;
        snapshot = entry;
    });
    provider.getTimeline(context, [&](Timeline<SimpleEntry> answer) {
        ++timelines;
        timeline = std::move(answer);
    });
    const Date after = std::chrono::system_clock::now();
    EXPECT_EQ(snapshots, 1);
    ASSERT_EQ(timelines, 1);
    ASSERT_EQ(timeline->entries.size(), 1u);
    EXPECT_EQ(timeline->policy, TimelineReloadPolicy::never());
    for (const Date date : {placeholder.date, snapshot->date, timeline->entries[0].date}) {
        EXPECT_LE(before, date);
        EXPECT_LE(date, after);
    }
    EXPECT_FALSE(timeline->entries[0].relevance());
    EXPECT_TRUE(provider.relevance().get().attributes.empty());
}

TEST_F(GlancepadTest, ConfigurationOffersTheSmallFamilyOnly) {
    const auto widgets = GlancepadBundle().body();
    ASSERT_EQ(widgets.size(), 1u);
    const WidgetConfiguration config = widgets[0]->body();
    EXPECT_EQ(Glancepad().kind(), "Glancepad");
    EXPECT_EQ(config.kind(), "Glancepad");
    EXPECT_EQ(config.configurationDisplayName(), LocalizedStringKey("Tovra Shortcuts"));
    EXPECT_EQ(config.description(), LocalizedStringKey("Edit a photo or open the camera in one tap."));
    EXPECT_EQ(config.supportedFamilies(), std::vector{WidgetFamily::systemSmall});
    // Every entry's view stands on white across the whole widget.
    const WidgetEntry entry = config.placeholder(widgetContext(WidgetFamily::systemSmall));
    // as() gives a null pointer for a node of another type, hence the assertion before the fields
    // are read.
    const auto* background = entry.view.as<ContainerBackgroundNode>();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->color, Colors::white);
    EXPECT_EQ(background->placement, ContainerBackgroundPlacement::widget);
}

TEST_F(GlancepadTest, ViewTreeHoldsTheRowsAsDeclared) {
    // Each modifier is a node wrapped around the view it modifies, so the outermost comes first
    // and every child() goes one step inwards.
    const AnyView body = GlancepadEntryView().body();
    const auto* padding = body.as<PaddingNode>();
    ASSERT_TRUE(padding);
    EXPECT_EQ(padding->edges, (EdgeSet{Edge::top, Edge::bottom}));
    EXPECT_EQ(padding->length, 6);
    const AnyView& stack = body.child();
    ASSERT_TRUE(stack.as<VStackNode>());
    EXPECT_EQ(stack.as<VStackNode>()->alignment, HorizontalAlignment::center);
    EXPECT_EQ(stack.as<VStackNode>()->spacing, 0);
    ASSERT_EQ(stack.children().size(), 3u);
    ASSERT_TRUE(stack.child(1).as<SpacerNode>());
    EXPECT_FALSE(stack.child(1).as<SpacerNode>()->minLength);

    // The rows are children 0 and 2 of the stack; child 1 is the spacer that pushes them apart.
    const struct {
        std::size_t index;
        const char* link;
        const char* icon;
        const char* title;
    } rows[] = {{0, "tovrascheme://openEditor?target=editor", "home.editor", "Edit Photos"},
                {2, "tovrascheme://openCamera?target=camera", "home.camera", "Camera"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        const AnyView& link = stack.child(row.index);
        ASSERT_TRUE(link.as<LinkNode>());
        EXPECT_EQ(link.as<LinkNode>()->destination.absoluteString(), row.link);
        const auto* hstack = link.child().as<HStackNode>();
        ASSERT_TRUE(hstack);
        EXPECT_EQ(hstack->alignment, VerticalAlignment::center);
        EXPECT_EQ(hstack->spacing, 10);

        // The tile, outermost modifier first.
        const AnyView& tile = link.child().child(0);
        // The order of the wrappers matters for the picture: the background lies inside the clip,
        // so its corners are cut round, and outside the frame, so it fills the whole 52-point
        // square.
        EXPECT_EQ(tile.as<ForegroundColorNode>()->color, Colors::black);
        const auto* clip = tile.child().as<ClipShapeNode>();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->shape, RoundedRectangle(Size{8, 8}, RoundedCornerStyle::continuous));
        EXPECT_EQ(clip->style, FillStyle{});
        EXPECT_FALSE(clip->style.isEOFilled);
        EXPECT_TRUE(clip->style.isAntialiased);
        const AnyView& filled = tile.child().child();
        // In 8-bit terms this is 239, 241, 244, the grey the rendering tests look for: 0.937 * 255
        // is 238.9, for example.
        EXPECT_EQ(filled.as<BackgroundNode>()->color, (Color{0.937, 0.945, 0.957, 1}));
        const auto* frame = filled.child().as<FrameNode>();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 52);
        EXPECT_EQ(frame->height, 52);
        EXPECT_EQ(frame->alignment, Alignment::center());
        const auto* inset = filled.child().child().as<PaddingNode>();
        ASSERT_TRUE(inset);
        EXPECT_EQ(inset->edges, EdgeSet::all());
        // An inset of 14 on each side of the 52-point frame leaves 52 - 28 = 24 points for the
        // icon.
        EXPECT_EQ(inset->length, 14);
        const AnyView& fitted = filled.child().child().child();
        EXPECT_EQ(fitted.as<AspectRatioNode>()->mode, AspectRatioMode::fit);
        EXPECT_FALSE(fitted.as<AspectRatioNode>()->ratio);
        const auto* image = fitted.child().as<NamedImageNode>();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->name, row.icon);
        EXPECT_EQ(image->resizingMode, ResizingMode::stretch);
        EXPECT_EQ(image->capInsets, EdgeInsets{});

        // The title, outermost modifier first.
        const AnyView& title = link.child().child(1);
        const auto* bounds = title.as<FlexFrameNode>();
        ASSERT_TRUE(bounds);
        // The unbounded width lets the title take the rest of the row, which is why a tap on the
        // empty end of a row still hits its link.
        EXPECT_EQ(bounds->bounds, (FlexibleFrame{.maxWidth = infinity, .alignment = Alignment::leading()}));
        EXPECT_EQ(title.child().as<MinimumScaleFactorNode>()->factor, 0.8);
        EXPECT_EQ(title.child().child().as<LineLimitNode>()->limit, 2);
        EXPECT_EQ(title.child().child().child().as<ForegroundStyleNode>()->style, Colors::black);
        const AnyView& font = title.child().child().child().child();
        EXPECT_EQ(font.as<FontNode>()->font, Font::system(14, FontWeight::semibold, FontDesign::standard));
        const auto* text = font.child().as<TextNode>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->content, row.title);
        // Not verbatim and with no table named, the content is a key for the bundle's default
        // strings; the wrapping test relies on that for its translations.
        EXPECT_FALSE(text->verbatim);
        EXPECT_FALSE(text->tableName);
    }
}

TEST_F(GlancepadTest, TapsOnEachRowOpenItsLinkAndNowhereElse) {
    // The widget is 170 points square. Less two margins of 16 a row is 138 wide; the lower row
    // starts at 170 - 16 - 6 - 52 = 96.
    const PlacedWidget widget = shownWidget();
    const auto links = placedViewsOf<LinkNode>(widget.content);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->frame, (Rect{16, 22, 138, 52}));  // margin 16, then the top inset of 6
    EXPECT_EQ(links[1]->frame, (Rect{16, 96, 138, 52}));
    // The rows cover y from 22 to 74 and from 96 to 148, so 147.5 is just inside the camera row
    // and 85 falls in the gap.
    struct Case {
        Point point;
        const char* expected;
    } cases[] = {
        {{42, 48}, "tovrascheme://openEditor?target=editor"},  // the top tile
        {{140, 30}, "tovrascheme://openEditor?target=editor"}, // the empty end of the top row
        {{42, 122}, "tovrascheme://openCamera?target=camera"},
        {{100, 147.5}, "tovrascheme://openCamera?target=camera"},
        {{85, 85}, nullptr},   // between the rows
        {{85, 19}, nullptr},   // the top inset
        {{8, 48}, nullptr},    // the margin
        {{85, 160}, nullptr},
        {{200, 48}, nullptr},  // off the widget
    };
    for (const Case& c : cases) {
        const auto link = linkAt(widget, c.point);
        if (c.expected) {
            ASSERT_TRUE(link) << c.point.x << ',' << c.point.y;
            EXPECT_EQ(link->absoluteString(), c.expected);
        } else {
            // The message is evaluated only when the check fails, and then there is a link to
            // read.
            EXPECT_FALSE(link) << c.point.x << ',' << c.point.y << " opened " << link->absoluteString();
        }
    }
}

TEST_F(GlancepadTest, TitlesWrapThenShrinkToEightyPercentThenTruncate) {
    {
        const PlacedWidget widget = shownWidget();
        EXPECT_EQ(titleFit(widget, 0).lines, (std::vector<std::string>{"Edit", "Photos"}));
        EXPECT_EQ(titleFit(widget, 0).pointSize, 14);
        EXPECT_EQ(titleFit(widget, 1).lines, (std::vector<std::string>{"Camera"}));
    }
    {
        // The language is switched before the widget is built, so that the title is looked up in
        // the German table.
        Bundle::setMainBundle(GLANCEPAD_BUNDLE_DIR, {"de"});
        const PlacedWidget widget = shownWidget();
        const TextFit& german = titleFit(widget, 0);
        EXPECT_EQ(german.lines, (std::vector<std::string>{"Fotos", "bearbeiten"}));
        // Between full size and the floor of 0.8 * 14 = 11.2 points: the longer word fits once the
        // text has shrunk a little, so nothing is cut off.
        EXPECT_LT(german.pointSize, 14);
        EXPECT_GT(german.pointSize, 0.8 * 14);
        EXPECT_FALSE(german.truncated);
    }
    {
        // One word too long for the column even at the smallest size. Shrinking has to stop
        // exactly at 11.2 points and the second line, the last one allowed, ends in an ellipsis.
        const CustomStrings strings("\"Edit Photos\" = \"Fotobearbeitungsprogrammoberfläche öffnen\";\n");
        const PlacedWidget widget = shownWidget();
        const TextFit& fit = titleFit(widget, 0);
        EXPECT_EQ(fit.lines.size(), 2u);
        EXPECT_DOUBLE_EQ(fit.pointSize, 0.8 * 14);
        EXPECT_TRUE(fit.truncated);
        EXPECT_TRUE(fit.lines[1].ends_with("\u2026")) << fit.lines[1];
        // 138 - 52 - 10 = 76; the small allowance absorbs rounding in the measured width.
        EXPECT_LE(fit.size.width, 76 + 1e-6);  // the row's 138 points less the tile and the gap
        EXPECT_EQ(titleFit(widget, 1).lines, (std::vector<std::string>{"Camera"}));  // missing entry: the key
    }
}

// Placeholder, snapshot and timeline entry draw the same picture, with the
// icons on grey tiles with rounded corners, on white.
TEST_F(GlancepadTest, EveryEntryRendersTheSameShortcuts) {
    const common::ScratchDirectory dir;
    const WidgetConfiguration config = configuration();
    // The order is placeholder, snapshot, timeline entry, and the indices into the pictures below
    // depend on it.
    std::vector<WidgetEntry> entries{config.placeholder(widgetContext(WidgetFamily::systemSmall))};
    config.getSnapshot(widgetContext(WidgetFamily::systemSmall, true), [&](WidgetEntry e) { entries.push_back(e); });
    config.getTimeline(widgetContext(WidgetFamily::systemSmall),
                       [&](WidgetTimeline timeline) { entries.push_back(timeline.entries.at(0)); });
    std::vector<std::vector<std::uint8_t>> pictures;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto file = dir.path() / ("entry" + std::to_string(i) + ".png");
        // Scale 2 turns the 170-point widget into 340 x 340 pixels, so every coordinate below is
        // twice its value in points.
        ASSERT_TRUE(writeSnapshotPNG(*layoutWidget(entries[i].view, WidgetFamily::systemSmall), file, 2));
        pictures.push_back(tests::helpers::readFileBytes(file));
    }
    // Whole files are compared, so equal pictures must also be encoded to equal bytes.
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0], pictures[2]);

    const auto image = platform::Image::imageWithContentsOfFile(dir.path() / "entry0.png");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 340u);
    ASSERT_EQ(image->height(), 340u);
    const std::array<int, 4> white{255, 255, 255, 255}, grey{239, 241, 244, 255};
    EXPECT_EQ(pixel(*image, 0, 0), white);
    EXPECT_EQ(pixel(*image, 170, 170), white);  // between the rows
    // The tiles start at 22 and 96 points, thus at 44 and 192 pixels, and 16 points from the left
    // is pixel 32.
    for (std::uint32_t top : {44u, 192u}) {      // the two tiles, 52 points square at x 16
        EXPECT_EQ(pixel(*image, 32, top), white);          // the rounded corner is cut away
        EXPECT_EQ(pixel(*image, 33, top + 52), grey);      // the middle of the tile's left edge
        EXPECT_EQ(pixel(*image, 40, top + 8), grey);       // the inset around the icon
        // The icon starts 28 pixels into the tile, at x = 32 + 28 = 60, and covers 48 x 48 = 2304
        // pixels. More than 200 of them must be dark in red, which proves a drawn icon without
        // fixing its exact shape.
        int dark = 0;
        for (std::uint32_t y = top + 28; y < top + 76; ++y)  // the icon's 24 points
            for (std::uint32_t x = 60; x < 108; ++x) dark += pixel(*image, x, y)[0] < 64;
        EXPECT_GT(dark, 200) << "no icon in the tile at " << top;
    }
}

TEST_F(GlancepadTest, MissingIconLeavesTheGreyTile) {
    const common::ScratchDirectory dir;
    // Replaces the bundle the fixture has set.
    Bundle::setMainBundle(dir.path(), {"en"});  // no assets, no strings
    const PlacedWidget widget = shownWidget();
    EXPECT_EQ(titleFit(widget, 0).lines, (std::vector<std::string>{"Edit", "Photos"}));  // the key itself
    // At scale 1 a pixel is a point, so the tile's centre is 16 + 26 = 42 across and 22 + 26 = 48
    // down.
    ASSERT_TRUE(writeSnapshotPNG(widget, dir.path() / "bare.png", 1));
    const auto image = platform::Image::imageWithContentsOfFile(dir.path() / "bare.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(pixel(*image, 42, 48), (std::array<int, 4>{239, 241, 244, 255}));  // the tile's centre
}

} // namespace
