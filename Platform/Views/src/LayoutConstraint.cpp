/*
 * Stores each constraint whose two items are both present in its first item, where
 * View::layoutIfNeeded finds it; others are skipped.
 */
#include <Platform/LayoutConstraint.h>

#include <Platform/View.h>

namespace platform {

void LayoutConstraint::activateConstraints(const std::vector<LayoutConstraint>& constraints) {
    for (const LayoutConstraint& constraint : constraints) {
        const auto first = constraint.firstItem();
        if (first && constraint.secondItem()) first->constraints_.push_back(constraint);
    }
}

} // namespace platform
