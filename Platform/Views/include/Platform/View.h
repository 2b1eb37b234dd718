#pragma once

#include <Platform/Geometry.h>
#include <Platform/LayoutConstraint.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The drawing attributes of a view that belong to its layer.
struct Layer {
    double cornerRadius = 0;
    double zPosition = 0;  // siblings with a higher value are drawn in front
};

// A rectangle on screen that owns its subviews. Views are always held by
// `std::shared_ptr` (make them with `View::make<T>()`); a parent owns its
// children, children know their parent weakly.
class View : public std::enable_shared_from_this<View> {
public:
    View() = default;
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    template <class T = View, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // A name for what kind of view this is ("View", "Label", ...), for descriptions.
    virtual const char* className() const { return "View"; }

    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame) { frame_ = frame; }
    const std::optional<Color>& backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<Color> color) { background_ = color; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    // False when the view is placed by its constraints rather than its frame.
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates) { translatesMask_ = translates; }
    Layer& layer() { return layer_; }
    const Layer& layer() const { return layer_; }

    // Adds `view` on top of the subviews, taking it from its old parent first.
    void addSubview(const std::shared_ptr<View>& view);
    // Leaves the parent; the view's own constraints go with it.
    void removeFromSuperview();
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }

    LayoutAnchor topAnchor() { return {weak_from_this(), LayoutAttribute::Top}; }
    LayoutAnchor bottomAnchor() { return {weak_from_this(), LayoutAttribute::Bottom}; }
    LayoutAnchor leadingAnchor() { return {weak_from_this(), LayoutAttribute::Leading}; }
    LayoutAnchor trailingAnchor() { return {weak_from_this(), LayoutAttribute::Trailing}; }
    // The active constraints whose first item is this view.
    const std::vector<LayoutConstraint>& constraints() const { return constraints_; }

    // Places every subview that is laid out by constraints, then their subviews.
    // A constraint relates an edge to the same edge of the parent or of a
    // sibling; an axis with only one edge constrained keeps its size.
    void layoutIfNeeded();

private:
    friend class LayoutConstraint;

    Rect frame_;
    std::optional<Color> background_;
    bool clipsToBounds_ = false;
    bool translatesMask_ = true;
    Layer layer_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<LayoutConstraint> constraints_;
};

} // namespace platform
