#pragma once

#include <Platform/View.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class ViewController;

enum class ControlState { Normal, Highlighted, Disabled, Selected };

// A tappable view with a title per state and one target-action connection.
class Button : public View {
public:
    const char* className() const override { return "Button"; }

    void setTitle(std::optional<std::string> title, ControlState state);
    // The title for `state`, falling back to the normal one.
    std::optional<std::string> titleForState(ControlState state) const;
    Color titleColor() const { return titleColor_; }
    void setTitleColor(Color color) { titleColor_ = color; }

    // On a tap, asks `target` (held weakly) to perform the action called `action`.
    void addTarget(std::weak_ptr<ViewController> target, std::string action);
    // Sends the action, as a tap does; false when there is no live target or it
    // does not know the action.
    bool sendActions();

private:
    std::map<ControlState, std::string> titles_;
    Color titleColor_{0, 0.48, 1, 1};
    std::weak_ptr<ViewController> target_;
    std::string action_;
};

} // namespace platform
