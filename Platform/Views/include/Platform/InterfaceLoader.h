#pragma once

#include <filesystem>
#include <string>

namespace platform {

class ViewController;

// Builds a controller's views from an interface description (JSON):
//
//   {"view": {"class": "View", "frame": [x, y, w, h], "backgroundColor": "#rrggbb",
//             "subviews": [{"class": "Label", "outlet": "titleLabel", "text": "...",
//                           "fontSize": 17, "alignment": "center", ...},
//                          {"class": "Button", "outlet": "importButton", "title": "...",
//                           "action": "importAction:"}, ...]}}
//
// classes: View, Label, Button, ImageView. Every outlet is connected with
// `setOutlet` and every button's action targets the controller. On failure
// (unreadable file, malformed description, an outlet or action the controller
// does not accept) the controller is left without a view and `error` says why.
bool loadInterface(const std::filesystem::path& description, ViewController& controller, std::string* error);

} // namespace platform
