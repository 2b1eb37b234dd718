/*
 * Builds a view tree from a JSON description and connects it to a controller. While the tree is
 * built, outlets and actions are only collected, so a malformed description leaves the controller
 * untouched. After that the root view is set, the outlets are connected and the button actions are
 * bound, in that order. Problems in the description travel as exceptions inside the builder and
 * become a false result with a reason in loadInterface.
 */
#include <Platform/InterfaceLoader.h>

#include <Platform/Button.h>
#include <Platform/ImageView.h>
#include <Platform/Label.h>
#include <Platform/ViewController.h>

#include <Platform/detail/FileReading.h>

#include <nlohmann/json.hpp>

#include <vector>

namespace platform {
namespace {

using nlohmann::json;

// Thrown by the parsing helpers and caught in loadInterface, which puts the file's path before the
// reason.
struct BuildError {
    std::string reason;
};

// Reads "#rrggbb" or "#rrggbbaa".
Color parseColor(const std::string& text) {
    // `at` is the index of a pair's first digit, so "80" gives 128 / 255, about 0.502. It runs
    // only after the check below, which guarantees that stoi gets two hex digits.
    auto component = [&](std::size_t at) {
        return std::stoi(text.substr(at, 2), nullptr, 16) / 255.0;
    };
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        throw BuildError{"colour \"" + text + "\" is not #rrggbb or #rrggbbaa"};
    // The offsets step over the leading '#'. Without a fourth pair the colour is opaque.
    return Color{component(1), component(3), component(5), text.size() == 9 ? component(7) : 1.0};
}

Rect parseFrame(const json& value) {
    if (!value.is_array() || value.size() != 4) throw BuildError{"a frame is [x, y, width, height]"};
    for (const auto& number : value)
        if (!number.is_number()) throw BuildError{"a frame is [x, y, width, height]"};
    return Rect{value[0].get<double>(), value[1].get<double>(), value[2].get<double>(), value[3].get<double>()};
}

struct Connection {
    std::string outlet;
    std::shared_ptr<View> view;
};

struct ActionLink {
    std::shared_ptr<Button> button;
    std::string action;
};

// Builds `node` and then its subviews, depth first, appending to the two lists as it goes, a
// parent's entries before its children's. Throws BuildError for bad content and json::exception
// for a key whose value has the wrong type. A key that is absent takes its default or leaves the
// view's own setting alone.
std::shared_ptr<View> build(const json& node, std::vector<Connection>& outlets, std::vector<ActionLink>& actions) {
    if (!node.is_object()) throw BuildError{"a view is a JSON object"};
    const std::string kind = node.value("class", "View");
    std::shared_ptr<View> view;
    if (kind == "View") {
        view = View::make();
    } else if (kind == "Label") {
        auto label = View::make<Label>();
        label->setText(node.value("text", ""));
        label->setFontSize(node.value("fontSize", 17.0));
        const std::string alignment = node.value("alignment", "left");
        if (alignment == "center") label->setTextAlignment(TextAlignment::Center);
        else if (alignment == "right") label->setTextAlignment(TextAlignment::Right);
        else if (alignment != "left") throw BuildError{"alignment \"" + alignment + "\" is not left, center or right"};
        if (node.contains("textColor")) label->setTextColor(parseColor(node["textColor"].get<std::string>()));
        view = label;
    } else if (kind == "Button") {
        auto button = View::make<Button>();
        if (node.contains("title")) button->setTitle(node["title"].get<std::string>(), ControlState::Normal);
        if (node.contains("titleColor")) button->setTitleColor(parseColor(node["titleColor"].get<std::string>()));
        // The list shares ownership of the button, which has no parent yet at this point.
        if (node.contains("action")) actions.push_back({button, node["action"].get<std::string>()});
        view = button;
    } else if (kind == "ImageView") {
        view = View::make<ImageView>();
    } else {
        throw BuildError{"unknown view class \"" + kind + "\""};
    }
    if (node.contains("frame")) view->setFrame(parseFrame(node["frame"]));
    if (node.contains("backgroundColor")) view->setBackgroundColor(parseColor(node["backgroundColor"].get<std::string>()));
    view->setClipsToBounds(node.value("clipsToBounds", false));
    view->layer().cornerRadius = node.value("cornerRadius", 0.0);
    if (node.contains("outlet")) outlets.push_back({node["outlet"].get<std::string>(), view});
    if (node.contains("subviews")) {
        if (!node["subviews"].is_array()) throw BuildError{"subviews is a list"};
        for (const auto& child : node["subviews"]) view->addSubview(build(child, outlets, actions));
    }
    return view;
}

bool fail(std::string* error, std::string reason) {
    // Callers may pass no `error`. The constant result lets them report and return in one
    // statement.
    if (error) *error = std::move(reason);
    return false;
}

} // namespace

bool loadInterface(const std::filesystem::path& description, ViewController& controller, std::string* error) {
    std::string reason;
    const auto bytes = detail::readRegularFile(description, &reason);
    if (!bytes) return fail(error, "cannot read " + description.string() + ": " + reason);
    // The last argument turns parse exceptions off, so bad input comes back as a discarded value.
    const json document = json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (document.is_discarded()) return fail(error, description.string() + " is not valid JSON");
    if (!document.is_object() || !document.contains("view")) return fail(error, description.string() + " has no \"view\"");

    std::vector<Connection> outlets;
    std::vector<ActionLink> actions;
    std::shared_ptr<View> root;
    try {
        root = build(document["view"], outlets, actions);
    } catch (const BuildError& failure) {
        return fail(error, description.string() + ": " + failure.reason);
    } catch (const json::exception& failure) {
        // Comes from `get` and `value`, for instance when "text" holds a number.
        return fail(error, description.string() + ": " + failure.what());
    }
    // Set before the outlets, so that setOutlet can already reach the root through view().
    controller.setView(root);
    for (const Connection& connection : outlets) {
        if (!controller.setOutlet(connection.outlet, connection.view)) {
            // Withdraws the root again, so a controller whose load failed here has no view.
            controller.setView(nullptr);
            return fail(error, description.string() + ": the controller has no outlet \"" + connection.outlet +
                                   "\" for a " + connection.view->className());
        }
    }
    // The controller owns the view tree, so a strong reference back from a button would form a
    // cycle. The weak one is empty unless a shared_ptr holds the controller, and then the buttons
    // do nothing.
    for (const ActionLink& link : actions) link.button->addTarget(controller.weak_from_this(), link.action);
    return true;
}

} // namespace platform
