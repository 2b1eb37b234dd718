/*
 * Starts an extension in a fixed order: the interface is loaded, then the context set, so
 * `viewDidLoad` finds both in place. A failed load skips the later steps.
 */
#include <Platform/ExtensionHost.h>

#include <Platform/ExtensionContext.h>
#include <Platform/InterfaceLoader.h>
#include <Platform/ViewController.h>

namespace platform {

bool presentExtension(ViewController& controller, const std::filesystem::path& interfaceDescription,
                      std::shared_ptr<ExtensionContext> context, std::string* error) {
    if (!loadInterface(interfaceDescription, controller, error)) return false;
    controller.setExtensionContext(std::move(context));
    controller.viewDidLoad();
    return true;
}

} // namespace platform
