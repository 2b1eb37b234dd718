#pragma once

#include <memory>
#include <vector>

namespace platform {

class View;

enum class LayoutAttribute { Top, Bottom, Leading, Trailing };

// `first.attribute == second.attribute + constant`, with both items held weakly.
class LayoutConstraint {
public:
    LayoutConstraint(std::weak_ptr<View> first, std::weak_ptr<View> second, LayoutAttribute attribute,
                     double constant)
        : first_(std::move(first)), second_(std::move(second)), attribute_(attribute), constant_(constant) {}

    std::shared_ptr<View> firstItem() const { return first_.lock(); }
    std::shared_ptr<View> secondItem() const { return second_.lock(); }
    LayoutAttribute attribute() const { return attribute_; }
    double constant() const { return constant_; }

    // Installs every constraint on its first item, at once. Constraints whose
    // items are gone are skipped.
    static void activateConstraints(const std::vector<LayoutConstraint>& constraints);

private:
    std::weak_ptr<View> first_;
    std::weak_ptr<View> second_;
    LayoutAttribute attribute_;
    double constant_;
};

// One edge of a view, from which constraints are made.
class LayoutAnchor {
public:
    LayoutAnchor(std::weak_ptr<View> view, LayoutAttribute attribute) : view_(std::move(view)), attribute_(attribute) {}
    // This edge equals `other` (the same edge of another view) plus `constant`.
    LayoutConstraint constraintEqualToAnchor(const LayoutAnchor& other, double constant = 0) const {
        return LayoutConstraint(view_, other.view_, attribute_, constant);
    }

private:
    std::weak_ptr<View> view_;
    LayoutAttribute attribute_;
};

} // namespace platform
