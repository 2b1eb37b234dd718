#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class ExtensionContext;
class ViewController;

// What the system does when it starts an extension: builds the controller's
// views from its interface description, connects them, hands it the request
// and calls `viewDidLoad`. The caller then drives the main queue. False (with
// `error`) when the interface cannot be loaded; the controller is not told.
bool presentExtension(ViewController& controller, const std::filesystem::path& interfaceDescription,
                      std::shared_ptr<ExtensionContext> context, std::string* error);

} // namespace platform
