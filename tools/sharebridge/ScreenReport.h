#pragma once

#include <ostream>

class ActionViewController;

namespace sharebridge::cli {

// Prints the title, the button titles and every preview view with its inset,
// corner radius, z-position, frame and picture size.
void printScreen(const ActionViewController& controller, std::ostream& out);

} // namespace sharebridge::cli
