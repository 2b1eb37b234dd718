/*
 * Lays out a tree of declarative views in two passes: a view is first asked what size it takes for
 * an offer, then given a final frame in which it places its children. Both passes walk the tree
 * recursively and carry an environment of font, colour and text limits that modifier views change
 * for what is beneath them. No sizes are kept between the passes, so placing a stack, frame or
 * aspect ratio measures its children again, and both passes must make the same offers to agree.
 * The result is a tree of placed views with absolute frames, which the link lookup searches
 * afterwards.
 */
#include <Platform/DeclarativeLayout.h>

#include <Platform/Bundle.h>
#include <Platform/ImageAsset.h>
#include "Overloaded.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform::ui {
namespace {

constexpr double defaultSpacing = 8;   // between stack children and as a spacer's least length
constexpr double defaultPadding = 16;
// Text is placed at the size it chose; a hair of room keeps rounding in the
// font engine's units from breaking its lines differently the second time.
constexpr double textPlacementSlack = 0.01;

using platform::detail::Overloaded;

enum class Axis { horizontal, vertical };

double along(Size size, Axis axis) { return axis == Axis::horizontal ? size.width : size.height; }
double across(Size size, Axis axis) { return axis == Axis::horizontal ? size.height : size.width; }
std::optional<double> along(ProposedSize size, Axis axis) { return axis == Axis::horizontal ? size.width : size.height; }
std::optional<double> across(ProposedSize size, Axis axis) { return axis == Axis::horizontal ? size.height : size.width; }
// The inverse of `along` and `across`: it puts the two lengths back into width and height, so the
// stack code can be written once for both axes.
ProposedSize proposal(Axis axis, std::optional<double> alongAxis, std::optional<double> acrossAxis) {
    return axis == Axis::horizontal ? ProposedSize{alongAxis, acrossAxis} : ProposedSize{acrossAxis, alongAxis};
}

// A finite proposal, or nothing: an unbounded offer asks for the ideal size, as no offer does.
std::optional<double> finite(std::optional<double> length) {
    // Stacks offer infinity to find out how far a child can grow. Text and aspect ratios pass
    // their offers through here, so that they do not calculate with an infinite length.
    return length && std::isfinite(*length) ? length : std::nullopt;
}

// The result is negative when the content is larger than the room: 120 centred in 100 gives -10,
// so it sticks out equally at both ends.
double offset(double room, double used, HorizontalAlignment alignment) {
    switch (alignment) {
    case HorizontalAlignment::leading: return 0;
    case HorizontalAlignment::center: return (room - used) / 2;
    case HorizontalAlignment::trailing: return room - used;
    }
    return 0;
}

double offset(double room, double used, VerticalAlignment alignment) {
    switch (alignment) {
    case VerticalAlignment::top: return 0;
    case VerticalAlignment::center: return (room - used) / 2;
    case VerticalAlignment::bottom: return room - used;
    }
    return 0;
}

// The size is kept as it is, not clamped to the frame, so a child that is too large lands partly
// outside its parent.
Rect aligned(const Rect& frame, Size size, Alignment alignment) {
    return {frame.x + offset(frame.width, size.width, alignment.horizontal),
            frame.y + offset(frame.height, size.height, alignment.vertical), size.width, size.height};
}

// Measuring and placing both get their string here, so the text that is fitted into the frame is
// the one the frame was sized for. Verbatim text skips the lookup; other content is the key.
std::string resolvedText(const TextNode& text) {
    if (text.verbatim) return text.content;
    return Bundle::mainBundle().localizedStringForKey(text.content, {}, text.tableName.value_or(""));
}

TextStyle textStyle(const Environment& environment) {
    return {environment.font, environment.lineLimit, environment.minimumScaleFactor};
}

// Takes the environment by value and returns the changed copy, so a modifier affects its own
// subtree and not its siblings. Views that are not one of these modifiers pass the environment on
// unchanged.
Environment environmentFor(const AnyView& view, Environment environment) {
    std::visit(Overloaded{
                   [&](const FontNode& font) { environment.font = font.font.value_or(Font::body()); },
                   [&](const ForegroundColorNode& color) { environment.foreground = color.color; },
                   [&](const ForegroundStyleNode& style) { environment.foreground = style.style; },
                   [&](const LineLimitNode& limit) { environment.lineLimit = limit.limit; },
                   [&](const MinimumScaleFactorNode& factor) { environment.minimumScaleFactor = factor.factor; },
                   [](const auto&) {},
               },
               view.content());
    return environment;
}

EdgeInsets insets(const PaddingNode& padding) {
    const double length = padding.length.value_or(defaultPadding);
    // Edges outside the set get zero, so callers can subtract and add all four without checking
    // which were asked for.
    auto on = [&](Edge edge) { return padding.edges.contains(edge) ? length : 0.0; };
    return {on(Edge::top), on(Edge::leading), on(Edge::bottom), on(Edge::trailing)};
}

// An absent offer stays absent, since it asks for the ideal size. A present one stops at zero: 20
// points less 32 of padding offers 0, not -12.
std::optional<double> reduced(std::optional<double> length, double by) {
    if (!length) return std::nullopt;
    return std::max(0.0, *length - by);
}

// The offer a flexible frame passes on along one dimension.
std::optional<double> flexProposal(std::optional<double> proposed, std::optional<double> ideal,
                                   std::optional<double> minimum, std::optional<double> maximum) {
    // The ideal length stands in only for a missing offer; with neither, the child is asked for
    // its own ideal size, even if there is a minimum or maximum. The minimum is applied last and
    // so wins a conflict: an offer of 50 with minimum 100 and maximum 80 becomes 100.
    std::optional<double> offer = proposed ? proposed : ideal;
    if (!offer) return std::nullopt;
    if (maximum) offer = std::min(*offer, *maximum);
    if (minimum) offer = std::max(*offer, *minimum);
    return offer;
}

// The size a flexible frame takes along one dimension around a child of `child` length.
double flexLength(double child, std::optional<double> proposed, std::optional<double> ideal,
                  std::optional<double> minimum, std::optional<double> maximum) {
    // A maximum lets the frame grow to the offer: a child of 40 offered 100 with maximum 80 gives
    // 80. With just a minimum the frame follows the child, but is cut to the offer: a child of 150
    // offered 100 with minimum 60 gives 100, and a child of 40 gives 60. Without either, the
    // child's length stands. The maximum comes last here, so it wins over a larger minimum, unlike
    // in `flexProposal`.
    const double offered = proposed ? *proposed : ideal.value_or(child);
    double length = child;
    if (minimum) length = std::max(*minimum, std::min(length, offered));
    if (maximum) length = std::min(*maximum, std::max(length, offered));
    return length;
}

// Holds no state. `size` answers an offer and may return more than was offered; `place` takes its
// frame as settled and does not question it, so a caller has to choose the frame, usually from
// `size`, beforehand.
class Layouter {
public:
    // `environment` is the parent's; the view's own change is applied here. Recursive calls must
    // therefore pass `inner`, or a font or line limit would not reach the text beneath it.
    Size size(const AnyView& view, ProposedSize offer, const Environment& environment) const {
        const Environment inner = environmentFor(view, environment);
        return std::visit(
            Overloaded{
                [&](const TextNode& text) {
                    return fitText(resolvedText(text), textStyle(inner), finite(offer.width), finite(offer.height)).size;
                },
                [&](const NamedImageNode& image) { return imageSize(image, offer); },
                [&](const SpacerNode& spacer) {
                    // This is a spacer outside a stack, which fills the offer in both dimensions.
                    // As a direct child of a stack it is handled by `childSize` instead.
                    const double least = spacer.minLength.value_or(defaultSpacing);
                    return Size{std::max(least, offer.width.value_or(0)), std::max(least, offer.height.value_or(0))};
                },
                [&](const VStackNode& stack) {
                    return stackSize(view, Axis::vertical, stack.spacing, offer, inner, nullptr);
                },
                [&](const HStackNode& stack) {
                    return stackSize(view, Axis::horizontal, stack.spacing, offer, inner, nullptr);
                },
                [&](const PaddingNode& padding) {
                    const EdgeInsets edges = insets(padding);
                    const Size child = size(view.child(), {reduced(offer.width, edges.leading + edges.trailing),
                                                           reduced(offer.height, edges.top + edges.bottom)},
                                            inner);
                    return Size{child.width + edges.leading + edges.trailing, child.height + edges.top + edges.bottom};
                },
                [&](const FrameNode& frame) {
                    // A fixed dimension replaces the offer and is also what the frame reports,
                    // whatever the child answers: a child 80 wide in a frame of 50 counts as 50
                    // for the parent. A dimension left open passes the offer through and takes the
                    // child's length.
                    const Size child = size(view.child(), {frame.width ? frame.width : offer.width,
                                                           frame.height ? frame.height : offer.height},
                                            inner);
                    return Size{frame.width.value_or(child.width), frame.height.value_or(child.height)};
                },
                [&](const FlexFrameNode& frame) { return flexFrameSize(view, frame.bounds, offer, inner); },
                [&](const AspectRatioNode& ratio) {
                    return size(view.child(), aspectProposal(view, ratio, offer, inner), inner);
                },
                [&](const auto&) { return size(view.child(), offer, inner); },
            },
            view.content());
    }

    // Records the view with its frame and its own environment, then adds the children depth first.
    // Their order in `children` is the view's order, which `linkAt` relies on to try later ones
    // first.
    PlacedView place(const AnyView& view, const Rect& frame, const Environment& environment) const {
        PlacedView placed{view, frame, environmentFor(view, environment), std::nullopt, {}};
        const Environment& inner = placed.environment;
        const Size room{frame.width, frame.height};
        auto placeChild = [&](const AnyView& child, const Rect& childFrame) {
            placed.children.push_back(place(child, childFrame, inner));
        };
        std::visit(
            Overloaded{
                [&](const TextNode& text) {
                    // The lines are fitted anew to the final frame, as the size pass keeps nothing
                    // but their size.
                    placed.text = fitText(resolvedText(text), textStyle(inner), frame.width + textPlacementSlack,
                                          frame.height + textPlacementSlack);
                },
                [&](const NamedImageNode&) {},
                [&](const SpacerNode&) {},
                [&](const VStackNode& stack) {
                    // `placeStack` advances the slots along the axis; this callback shifts each
                    // one sideways, from the frame's leading edge to the stack's alignment.
                    placeStack(view, Axis::vertical, stack.spacing, frame, inner, placed, [&](Rect slot, Size used) {
                        slot.x += offset(frame.width, used.width, stack.alignment);
                        return slot;
                    });
                },
                [&](const HStackNode& stack) {
                    placeStack(view, Axis::horizontal, stack.spacing, frame, inner, placed, [&](Rect slot, Size used) {
                        slot.y += offset(frame.height, used.height, stack.alignment);
                        return slot;
                    });
                },
                [&](const PaddingNode& padding) {
                    const EdgeInsets edges = insets(padding);
                    placeChild(view.child(), {frame.x + edges.leading, frame.y + edges.top,
                                              std::max(0.0, frame.width - edges.leading - edges.trailing),
                                              std::max(0.0, frame.height - edges.top - edges.bottom)});
                },
                [&](const FrameNode& fixed) {
                    // The child is measured again because its size can differ from the frame's,
                    // and the alignment needs both.
                    const Size child = size(view.child(), {fixed.width.value_or(room.width),
                                                           fixed.height.value_or(room.height)},
                                            inner);
                    placeChild(view.child(), aligned(frame, child, fixed.alignment));
                },
                [&](const FlexFrameNode& flexible) {
                    // `room` has both lengths, so the ideal ones play no part here; they had their
                    // effect in `size`, when there was no offer. The limits still apply to what
                    // the child is offered.
                    const FlexibleFrame& b = flexible.bounds;
                    const Size child = size(
                        view.child(),
                        {flexProposal(room.width, b.idealWidth, b.minWidth, b.maxWidth),
                         flexProposal(room.height, b.idealHeight, b.minHeight, b.maxHeight)},
                        inner);
                    placeChild(view.child(), aligned(frame, child, b.alignment));
                },
                [&](const AspectRatioNode& ratio) {
                    // In fill mode the child can come out larger than the frame; centring it then
                    // spreads the excess evenly over both sides.
                    const Size child = size(view.child(), aspectProposal(view, ratio, {room.width, room.height}, inner),
                                            inner);
                    placeChild(view.child(), aligned(frame, child, Alignment::center()));
                },
                [&](const auto&) {
                    // The remaining views hand their whole frame to their children, so several
                    // children share the same area. A view without children adds nothing.
                    for (const AnyView& child : view.children()) placeChild(child, frame);
                },
            },
            view.content());
        return placed;
    }

private:
    static Size imageSize(const NamedImageNode& image, ProposedSize offer) {
        // A missing asset measures as a default `Size` rather than failing the layout.
        const auto asset = imageAssetNamed(image.name);
        const Size natural = asset ? asset->pointSize() : Size{};
        // An image that is not resizable ignores the offer. A resizable one takes each offered
        // dimension separately, which can distort it; an aspect-ratio modifier around it prevents
        // that by offering a size of the right ratio.
        if (!image.resizingMode) return natural;
        return {offer.width.value_or(natural.width), offer.height.value_or(natural.height)};
    }

    Size flexFrameSize(const AnyView& view, const FlexibleFrame& b, ProposedSize offer, const Environment& inner) const {
        const Size child = size(view.child(),
                                {flexProposal(offer.width, b.idealWidth, b.minWidth, b.maxWidth),
                                 flexProposal(offer.height, b.idealHeight, b.minHeight, b.maxHeight)},
                                inner);
        return {flexLength(child.width, offer.width, b.idealWidth, b.minWidth, b.maxWidth),
                flexLength(child.height, offer.height, b.idealHeight, b.minHeight, b.maxHeight)};
    }

    // What an aspect-ratio modifier offers its child: the largest (fit) or
    // smallest (fill) size of the ratio for the offer.
    ProposedSize aspectProposal(const AnyView& view, const AspectRatioNode& aspect, ProposedSize offer,
                                const Environment& inner) const {
        std::optional<double> ratio = aspect.ratio;
        // Without a given ratio, the child's ideal size supplies it. If that has an empty
        // dimension, no ratio is found and the offer passes unchanged, which also avoids dividing
        // by zero below.
        if (!ratio) {
            const Size ideal = size(view.child(), {}, inner);
            if (ideal.width > 0 && ideal.height > 0) ratio = ideal.width / ideal.height;
        }
        if (!ratio || !(*ratio > 0)) return offer;
        const auto width = finite(offer.width), height = finite(offer.height);
        if (width && height) {
            // Decides which dimension is kept. For an offer of 200 × 100 and ratio 1, the offer is
            // wider than the ratio: fit keeps the height and gives 100 × 100, fill keeps the width
            // and gives 200 × 200.
            const bool widthBound = (*width / *height > *ratio) != (aspect.mode == AspectRatioMode::fit);
            return widthBound ? ProposedSize{width, *width / *ratio} : ProposedSize{*height * *ratio, height};
        }
        // With one usable dimension, fit and fill come to the same: the other dimension follows
        // from the ratio.
        if (width) return {width, *width / *ratio};
        if (height) return {*height * *ratio, height};
        return offer;
    }

    // A spacer in a stack grows along the stack's axis only.
    Size childSize(const AnyView& child, Axis axis, ProposedSize offer, const Environment& inner) const {
        // The zero thickness keeps a spacer from making the stack as thick as its cross offer.
        // This recognises a spacer that is itself the child; one wrapped in a modifier goes
        // through `size` and grows both ways.
        const auto* spacer = child.as<SpacerNode>();
        if (!spacer) return size(child, offer, inner);
        const double least = spacer->minLength.value_or(defaultSpacing);
        const double length = std::max(least, along(offer, axis).value_or(least));
        return axis == Axis::horizontal ? Size{length, 0} : Size{0, length};
    }

    // The sizes of a stack's children for `offer`: the least flexible child is
    // offered its share first and the rest is shared among the others.
    Size stackSize(const AnyView& stack, Axis axis, std::optional<double> spacing, ProposedSize offer,
                   const Environment& inner, std::vector<Size>* childSizes) const {
        const auto& children = stack.children();
        const std::size_t count = children.size();
        std::vector<Size> sizes(count);
        const double gaps = spacing.value_or(defaultSpacing) * static_cast<double>(count > 0 ? count - 1 : 0);
        const auto crossOffer = across(offer, axis);
        const auto alongOffer = finite(along(offer, axis));
        // With no bounded length there is nothing to share out. The children get the original
        // offer, not the filtered one, so infinity reaches nested stacks and an outer stack can
        // see how far they would grow.
        if (!alongOffer) {
            for (std::size_t i = 0; i < count; ++i)
                sizes[i] = childSize(children[i], axis, proposal(axis, along(offer, axis), crossOffer), inner);
        } else {
            std::vector<double> flexibility(count);
            for (std::size_t i = 0; i < count; ++i) {
                // Flexibility is the difference between a child's lengths when offered nothing and
                // when offered infinity: 0 for a fixed width, infinite for a spacer. With the
                // final offer below, a child is measured three times, and nested stacks multiply
                // this.
                const double least = along(childSize(children[i], axis, proposal(axis, 0.0, crossOffer), inner), axis);
                const double most = along(childSize(children[i], axis, proposal(axis, infinity, crossOffer), inner), axis);
                flexibility[i] = most - least;
            }
            std::vector<std::size_t> order(count);
            std::iota(order.begin(), order.end(), std::size_t{0});
            // The stable sort lets equally flexible children take their shares in the order they
            // are declared.
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
            // For example, 100 points hold a child fixed at 30 and two spacers, with two gaps of
            // 8. That leaves 84; the fixed child is offered 28 but takes 30, and the remaining 54
            // gives the spacers 27 each.
            double remaining = *alongOffer - gaps;
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t i = order[k];
                // Children may take more than their share, which can make `remaining` negative;
                // those still to come are then offered zero.
                const double share = std::max(0.0, remaining) / static_cast<double>(count - k);
                sizes[i] = childSize(children[i], axis, proposal(axis, share, crossOffer), inner);
                // Subtracts what the child took, not its share, so room it leaves unused goes to
                // the more flexible children after it.
                remaining -= along(sizes[i], axis);
            }
        }
        double total = count > 0 ? gaps : 0, thickest = 0;
        for (const Size& child : sizes) {
            total += along(child, axis);
            thickest = std::max(thickest, across(child, axis));
        }
        // Sizes are handed back in the children's order, not the order in which they were offered
        // room. Moving them out is possible only now that the totals are summed.
        if (childSizes) *childSizes = std::move(sizes);
        return axis == Axis::horizontal ? Size{total, thickest} : Size{thickest, total};
    }

    template <class AlignAcross>
    void placeStack(const AnyView& stack, Axis axis, std::optional<double> spacing, const Rect& frame,
                    const Environment& inner, PlacedView& placed, AlignAcross alignAcross) const {
        std::vector<Size> sizes;
        // Repeats the measuring with the frame as the offer, so the children share the length the
        // stack was given.
        stackSize(stack, axis, spacing, {frame.width, frame.height}, inner, &sizes);
        double position = axis == Axis::horizontal ? frame.x : frame.y;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            Rect slot = axis == Axis::horizontal ? Rect{position, frame.y, sizes[i].width, sizes[i].height}
                                                 : Rect{frame.x, position, sizes[i].width, sizes[i].height};
            placed.children.push_back(place(stack.children()[i], alignAcross(slot, sizes[i]), inner));
            // The step must use the same spacing as the gaps in `stackSize`, or the children would
            // not end where the measured stack does. Children that are too long together run past
            // the frame's end.
            position += along(sizes[i], axis) + spacing.value_or(defaultSpacing);
        }
    }
};

// The left and top edges belong to the frame, the right and bottom ones do not, so a point on the
// border between two adjoining frames hits one of them.
bool contains(const Rect& frame, Point point) {
    return point.x >= frame.x && point.x < frame.x + frame.width && point.y >= frame.y && point.y < frame.y + frame.height;
}

} // namespace

Size sizeThatFits(const AnyView& view, ProposedSize proposal, const Environment& environment) {
    return Layouter().size(view, proposal, environment);
}

PlacedView layout(const AnyView& view, const Rect& bounds, const Environment& environment) {
    const Layouter layouter;
    // `place` would stretch the root over all of `bounds`, so the root first chooses its size and
    // is then centred.
    const Size chosen = layouter.size(view, {bounds.width, bounds.height}, environment);
    return layouter.place(view, aligned(bounds, chosen, Alignment::center()), environment);
}

std::optional<URL> linkAt(const PlacedView& root, Point point) {
    // A point outside a view's frame ends the search of its subtree, so a link in a child that
    // sticks out is not found there.
    if (!contains(root.frame, point)) return std::nullopt;
    // Children are searched from last to first, so where they overlap the later one wins. They
    // come before the view's own link, so the innermost link under the point is the one returned.
    for (auto child = root.children.rbegin(); child != root.children.rend(); ++child)
        if (auto found = linkAt(*child, point)) return found;
    if (const auto* link = root.view.as<LinkNode>()) return link->destination;
    return std::nullopt;
}

} // namespace platform::ui
