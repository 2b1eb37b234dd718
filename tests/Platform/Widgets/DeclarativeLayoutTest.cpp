/*
 * Checks the declarative views from measuring to drawing and tapping. A tree of views is measured
 * against an offer by sizeThatFits or placed in a rectangle by layout, which gives a PlacedView
 * tree whose children mirror the nesting of views and modifiers. The tests walk that tree by
 * index, search it for text nodes or ask linkAt which link lies under a point. The rendering tests
 * look at a rounded rectangle's outline, element by element.
 */
#include <Platform/DeclarativeLayout.h>
#include <Platform/DeclarativeRendering.h>
#include <Platform/ImageAsset.h>

#include "ImageFiles.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace platform;
using namespace platform::ui;
namespace helpers = tests::helpers;

URL url(const char* text) {
    return *URL::URLWithString(text);
}

AnyView box(double width, double height) {
    return Spacer(0).frame(width, height);
}

TEST(DeclarativeLayout, VerticalStackGivesTheSpacerWhatIsLeft) {
    // The fixed boxes take 80 of the 200 points, so the spacer gets 120 and the last box starts at
    // 20 + 50 + 120 = 190. Across, the children are centred on x = 60, the middle of the offered
    // rectangle.
    const AnyView stack = VStack(HorizontalAlignment::center, 0, {box(50, 50), Spacer(), box(30, 30)});
    const PlacedView placed = layout(stack, {10, 20, 100, 200});
    ASSERT_EQ(placed.children.size(), 3u);
    EXPECT_EQ(placed.frame, (Rect{35, 20, 50, 200}));  // as wide as its widest child, centred
    EXPECT_EQ(placed.children[0].frame, (Rect{35, 20, 50, 50}));
    EXPECT_EQ(placed.children[1].frame, (Rect{60, 70, 0, 120}));
    EXPECT_EQ(placed.children[2].frame, (Rect{45, 190, 30, 30}));
}

TEST(DeclarativeLayout, RowWithFixedTileAndFlexibleTitleFillsItsWidth) {
    const AnyView title = Text::verbatim("Hi").frame(FlexibleFrame{.maxWidth = infinity, .alignment = Alignment::leading()});
    const AnyView row = HStack(VerticalAlignment::center, 10, {box(52, 52), title});
    EXPECT_EQ(sizeThatFits(row, {138, 100}), (Size{138, 52}));
    // The title gets what the tile and the gap leave: 138 - 52 - 10 = 76, starting at 52 + 10 =
    // 62. Its frame grows to that width while the text inside stays narrower.
    const PlacedView placed = layout(row, {0, 0, 138, 52});
    const PlacedView& frame = placed.children[1];
    EXPECT_EQ(frame.frame.x, 62);
    EXPECT_EQ(frame.frame.width, 76);
    const PlacedView& text = frame.children[0];
    EXPECT_EQ(text.frame.x, 62);  // leading
    EXPECT_LT(text.frame.width, 76);
    EXPECT_NEAR(text.frame.y + text.frame.height / 2, 26, 1e-9);  // centred in the row
}

TEST(DeclarativeLayout, PaddingOnChosenEdgesOnly) {
    // Top and bottom add 12 to the height and nothing to the width, and the 40 x 52 result is
    // centred: x = (100 - 40) / 2, y = (100 - 52) / 2.
    const PlacedView placed = layout(box(40, 40).padding({Edge::top, Edge::bottom}, 6), {0, 0, 100, 100});
    EXPECT_EQ(placed.frame, (Rect{30, 24, 40, 52}));
    EXPECT_EQ(placed.children[0].frame, (Rect{30, 30, 40, 40}));
    EXPECT_EQ(sizeThatFits(box(10, 10).padding(), {}), (Size{42, 42}));  // the default padding
}

TEST(DeclarativeLayout, ResizableImageScaledToFitKeepsItsAspect) {
    const common::ScratchDirectory dir;
    std::filesystem::create_directories(dir.path() / "Assets");
    helpers::writePNG(dir.path() / "Assets" / "wide@2x.png", 80, 40, {0, 0, 0});
    const Bundle bundle(dir.path(), {"en"});
    const auto asset = imageAssetNamed("wide", 2, bundle);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->pointSize(), (Size{40, 20}));
    EXPECT_FALSE(imageAssetNamed("../wide", 2, bundle));

    // NamedImage is given no bundle, so the main one has to be set before the layouts below.
    Bundle::setMainBundle(dir.path(), {"en"});
    const PlacedView tile = layout(ui::NamedImage("wide").resizable().scaledToFit().padding(10).frame(60, 60), {0, 0, 60, 60});
    // One level per modifier: frame, padding, scaledToFit, then the image. Padding leaves 40 x 40,
    // the 2:1 picture fits as 40 x 20, and y = 10 + (40 - 20) / 2 = 20.
    const PlacedView& image = tile.children[0].children[0].children[0];
    EXPECT_EQ(image.frame, (Rect{10, 20, 40, 20}));
    EXPECT_EQ(sizeThatFits(ui::NamedImage("wide"), {500, 500}), (Size{40, 20}));  // not resizable: its own size
    // A missing asset: the image takes the room offered but draws nothing.
    const PlacedView missing = layout(ui::NamedImage("none").resizable().scaledToFit().frame(30, 30), {0, 0, 30, 30});
    EXPECT_EQ(missing.children[0].children[0].frame, (Rect{0, 0, 30, 30}));
}

TEST(DeclarativeLayout, FlexibleFrameFollowsItsBounds) {
    struct Case {
        FlexibleFrame bounds;
        ProposedSize offer;
        // A maximum lets the frame follow the offer up to that bound, while a minimum alone just
        // lifts the content: the fourth case grows from 20 to 40, not to the offered 100. In the
        // third, the offer of 10 is raised to 30. The last has no offer and falls back on the
        // ideal width.
        Size expected;
    } cases[] = {
        {{.maxWidth = infinity}, {100, 100}, {100, 20}},
        {{.maxWidth = 50}, {100, 100}, {50, 20}},
        {{.minWidth = 30, .maxWidth = 60}, {10, 100}, {30, 20}},
        {{.minHeight = 40}, {100, 100}, {20, 40}},
        {{.idealWidth = 70, .maxWidth = infinity}, {}, {70, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sizeThatFits(box(20, 20).frame(c.bounds), c.offer), c.expected)
            << c.offer.width.value_or(-1) << " x " << c.offer.height.value_or(-1);
}

TEST(DeclarativeLayout, EnvironmentReachesTheText) {
    // The modifiers wrap the text from outside, so each setting has to travel down through the
    // layers to the TextNode.
    const AnyView text = Text::verbatim("x").font(Font::system(14, FontWeight::semibold)).foregroundStyle(Colors::white)
                             .lineLimit(2).minimumScaleFactor(0.8);
    const PlacedView placed = layout(text, {0, 0, 100, 100});
    const auto texts = placedViewsOf<TextNode>(placed);
    ASSERT_EQ(texts.size(), 1u);
    const Environment& environment = texts[0]->environment;
    EXPECT_EQ(environment.font, Font::system(14, FontWeight::semibold));
    EXPECT_EQ(environment.foreground, Colors::white);
    EXPECT_EQ(environment.lineLimit, 2);
    EXPECT_EQ(environment.minimumScaleFactor, 0.8);
    ASSERT_TRUE(texts[0]->text);
    EXPECT_EQ(texts[0]->text->pointSize, 14);
}

TEST(DeclarativeLayout, TapsFindTheInnermostLink) {
    const AnyView tree = VStack(HorizontalAlignment::leading, 0,
                                {Link(url("a://outer"), VStack(HorizontalAlignment::leading, 0,
                                                               {box(100, 20), Link(url("a://inner"), box(50, 20))})),
                                 box(100, 40), Link(url("a://bottom"), box(100, 20))});
    // From the top: the outer link covers y 0 to 40, with the inner one in its lower half up to x
    // = 50; a plain box follows to 80 and the bottom link to 100. A start edge counts as inside
    // and an end edge does not: y = 80 hits, y = 100 misses.
    const PlacedView placed = layout(tree, {0, 0, 100, 100});
    struct Case {
        Point point;
        const char* expected;  // null: no link
    } cases[] = {
        {{10, 10}, "a://outer"}, {{10, 30}, "a://inner"}, {{60, 30}, "a://outer"},  // beside the inner link
        {{10, 50}, nullptr},     {{10, 80}, "a://bottom"}, {{10, 100}, nullptr}, {{-1, 10}, nullptr},
    };
    for (const Case& c : cases) {
        const auto link = linkAt(placed, c.point);
        if (c.expected) {
            ASSERT_TRUE(link) << c.point.x << ',' << c.point.y;
            EXPECT_EQ(link->absoluteString(), c.expected);
        } else {
            EXPECT_FALSE(link) << c.point.x << ',' << c.point.y << " opened " << link->absoluteString();
        }
    }
}

// The outline's points stay in the rectangle; corners start where their style says.
TEST(DeclarativeRendering, RoundedRectangleOutlines) {
    struct Case {
        Rect rect;
        RoundedRectangle shape;
        double cornerStart;  // distance of the first corner's start from the vertex
    } cases[] = {
        {{0, 0, 52, 52}, RoundedRectangle(8, RoundedCornerStyle::continuous), 12.8},
        {{0, 0, 52, 52}, RoundedRectangle(8, RoundedCornerStyle::circular), 8},
        {{0, 0, 20, 20}, RoundedRectangle(8, RoundedCornerStyle::continuous), 10},  // squeezed: less smoothing
        {{0, 0, 10, 10}, RoundedRectangle(8, RoundedCornerStyle::continuous), 5},   // radius clamped, circular
        {{0, 0, 52, 52}, RoundedRectangle(0), 0},
    };
    for (const Case& c : cases) {
        // A continuous corner starts 1.6 radii from the vertex, 8 * 1.6 = 12.8, but at most half a
        // side: 20 / 2 = 10. In a 10 x 10 rectangle the radius itself is cut to 5, which leaves no
        // room for smoothing.
        const auto path = roundedRectanglePath(c.rect, c.shape);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front().verb, PathElement::Verb::move);
        // Each rectangle starts at (0, 0), so x is also the distance from the vertex.
        EXPECT_NEAR(path.front().to.x, c.cornerStart, 1e-9);
        for (const PathElement& element : path) {
            EXPECT_GE(element.to.x, -1e-9);
            EXPECT_LE(element.to.x, c.rect.width + 1e-9);
            EXPECT_GE(element.to.y, -1e-9);
            EXPECT_LE(element.to.y, c.rect.height + 1e-9);
        }
        // Every arc ends on its circle.
        for (const PathElement& element : path) {
            if (element.verb != PathElement::Verb::arc) continue;
            EXPECT_NEAR(std::hypot(element.to.x - element.center.x, element.to.y - element.center.y), element.radius, 1e-9);
        }
    }
}

// Continuous corners join their arc without a kink: each Bézier's last
// control leg points along the arc's tangent where they meet.
TEST(DeclarativeRendering, ContinuousCornerIsSmoothWhereCurveMeetsArc) {
    const auto path = roundedRectanglePath({0, 0, 52, 52}, RoundedRectangle(8, RoundedCornerStyle::continuous));
    // move, then per corner: line, curve, arc, curve
    ASSERT_EQ(path.size(), 1u + 4 * 4);
    // Index 0 is the move and 1 the first line, so 2 and 3 are the first corner's curve and its
    // arc.
    const PathElement& curve = path[2];
    const PathElement& arc = path[3];
    ASSERT_EQ(curve.verb, PathElement::Verb::curve);
    ASSERT_EQ(arc.verb, PathElement::Verb::arc);
    const Point leg{curve.to.x - curve.control2.x, curve.to.y - curve.control2.y};
    // Runs from the arc's centre to the joint; its length of 8, checked below, shows that the
    // curve ends on the arc's circle.
    const Point radius{curve.to.x - arc.center.x, curve.to.y - arc.center.y};
    EXPECT_NEAR(leg.x * radius.x + leg.y * radius.y, 0, 1e-9);  // tangent is perpendicular to the radius
    EXPECT_NEAR(std::hypot(radius.x, radius.y), 8, 1e-9);
}

} // namespace
