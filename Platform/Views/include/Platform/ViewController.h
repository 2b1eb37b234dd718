#pragma once

#include <memory>
#include <string_view>

namespace platform {

class ExtensionContext;
class View;

// Manages one screen. Controllers are held by `std::shared_ptr` so that
// buttons and pending work can refer to them weakly.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    virtual ~ViewController() = default;

    const std::shared_ptr<View>& view() const { return view_; }
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
    const std::shared_ptr<ExtensionContext>& extensionContext() const { return context_; }
    void setExtensionContext(std::shared_ptr<ExtensionContext> context) { context_ = std::move(context); }

    // Called once the interface is loaded and connected.
    virtual void viewDidLoad() {}
    // Connects the view named `outlet` in the interface description; false for
    // an outlet the controller does not have or a view of the wrong kind.
    virtual bool setOutlet(std::string_view outlet, const std::shared_ptr<View>& view);
    // Performs the action named `action` ("importAction:"); false when unknown.
    virtual bool performAction(std::string_view action, View* sender);

private:
    std::shared_ptr<View> view_;
    std::shared_ptr<ExtensionContext> context_;
};

} // namespace platform
