/*
 * Keeps a button's titles by control state and forwards its action to one target, held weakly.
 */
#include <Platform/Button.h>

#include <Platform/ViewController.h>

namespace platform {

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    if (title)
        titles_[state] = std::move(*title);
    else
        titles_.erase(state);
}

std::optional<std::string> Button::titleForState(ControlState state) const {
    if (auto found = titles_.find(state); found != titles_.end()) return found->second;
    // Reached when `state` has no title of its own, so erasing one brings the Normal title back.
    if (auto normal = titles_.find(ControlState::Normal); normal != titles_.end()) return normal->second;
    return std::nullopt;
}

void Button::addTarget(std::weak_ptr<ViewController> target, std::string action) {
    target_ = std::move(target);
    action_ = std::move(action);
}

bool Button::sendActions() {
    // Locking keeps the controller alive during the call.
    const auto target = target_.lock();
    return target && target->performAction(action_, this);
}

} // namespace platform
