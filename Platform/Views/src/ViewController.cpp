/*
 * Default answers for controllers without outlets or actions: every name is refused.
 */
#include <Platform/ViewController.h>

namespace platform {

bool ViewController::setOutlet(std::string_view, const std::shared_ptr<View>&) { return false; }

bool ViewController::performAction(std::string_view, View*) { return false; }

} // namespace platform
