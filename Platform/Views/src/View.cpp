/*
 * Maintains the view tree and turns constraints into frames. Parents own their children, while
 * children refer back weakly, and adding or removing a view updates both sides. Layout runs from
 * the top down, because edges taken from a parent depend on its size.
 */
#include <Platform/View.h>

#include <algorithm>
#include <optional>

namespace platform {

void View::addSubview(const std::shared_ptr<View>& view) {
    if (!view || view.get() == this) return;
    const std::shared_ptr<View> keep = view;  // survives leaving its old parent
    // Adding a view again to the same parent only moves it to the end and keeps its constraints.
    // Leaving another parent clears them.
    if (keep->superview_.lock().get() == this) {
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), keep));
    } else {
        keep->removeFromSuperview();
    }
    keep->superview_ = weak_from_this();
    subviews_.push_back(keep);
}

void View::removeFromSuperview() {
    const std::shared_ptr<View> parent = superview_.lock();
    superview_.reset();
    constraints_.clear();
    if (!parent) return;
    auto& siblings = parent->subviews_;
    // This may release the last reference to this view, so no member is used afterwards.
    // addSubview holds its own reference for that reason.
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; }),
                   siblings.end());
}

namespace {

// The position of an edge of `item` in the coordinates of `parent`'s bounds;
// nothing when `item` is neither `parent` nor one of its children.
std::optional<double> edgeIn(const View& parent, const View& item, LayoutAttribute attribute) {
    Rect box;
    if (&item == &parent) {
        // Children are placed relative to the parent's bounds, so its own x and y play no part.
        box = Rect{0, 0, parent.frame().width, parent.frame().height};
    } else if (item.superview().get() == &parent) {
        box = item.frame();
    } else {
        return std::nullopt;
    }
    switch (attribute) {
    case LayoutAttribute::Top: return box.y;
    case LayoutAttribute::Bottom: return box.y + box.height;
    case LayoutAttribute::Leading: return box.x;
    case LayoutAttribute::Trailing: return box.x + box.width;
    }
    return std::nullopt;
}

} // namespace

void View::layoutIfNeeded() {
    for (const auto& child : subviews_) {
        if (child->translatesAutoresizingMaskIntoConstraints()) continue;
        // Indexed by attribute and unpacked below by position, so the enumerators must count from
        // 0 as Top, Bottom, Leading, Trailing. A later constraint on the same edge replaces an
        // earlier one.
        std::optional<double> edges[4];
        for (const LayoutConstraint& constraint : child->constraints_) {
            const auto other = constraint.secondItem();
            if (!other) continue;
            if (auto position = edgeIn(*this, *other, constraint.attribute()))
                edges[static_cast<int>(constraint.attribute())] = *position + constraint.constant();
        }
        const auto& [top, bottom, leading, trailing] = edges;
        Rect frame = child->frame();
        // Two edges set position and size: top 10 and bottom 50 give y 10, height 40. One edge
        // only moves the box: bottom 50 with height 20 gives y 30.
        if (top && bottom) frame.y = *top, frame.height = std::max(0.0, *bottom - *top);
        else if (top) frame.y = *top;
        else if (bottom) frame.y = *bottom - frame.height;
        if (leading && trailing) frame.x = *leading, frame.width = std::max(0.0, *trailing - *leading);
        else if (leading) frame.x = *leading;
        else if (trailing) frame.x = *trailing - frame.width;
        child->setFrame(frame);
    }
    // Runs once the children have their new frames, which their own subviews are measured against.
    for (const auto& child : subviews_) child->layoutIfNeeded();
}

} // namespace platform
