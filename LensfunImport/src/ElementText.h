#pragma once

#include <pugixml.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lenticor::import {

// A database element that cannot be converted, with the element to blame.
struct ElementError : std::runtime_error {
    ElementError(const pugi::xml_node& node, const std::string& reason) : std::runtime_error(reason), element(node) {}
    pugi::xml_node element;
};

// Why a name cannot be kept as it is, or nothing (LensNameCheck.h).
using NameCheck = std::optional<std::string> (*)(std::string_view);

// The one text an element holds: its references decoded (CDATA is taken as
// it stands), blanks around it trimmed. A name split by markup or holding an
// element is refused, as is an empty one and one `check` finds fault with:
// nothing is stored under a name other than the file's.
std::string nameText(const pugi::xml_node& element, NameCheck check);

// The last `name` child of `parent` without a lang attribute, or a null node:
// localised names are for people, the untranslated one is what cameras write,
// and a later one replaces an earlier one as it does in lensfun's own reader.
pugi::xml_node untranslatedChild(const pugi::xml_node& parent, const char* name);

// The nameText of untranslatedChild; an element without one is refused.
std::string untranslatedText(const pugi::xml_node& parent, const char* name, NameCheck check);

// The element's one text, decoded and trimmed, unchecked; refused when split
// or holding markup. `what` names what it stands for in messages ("a number").
std::string elementText(const pugi::xml_node& element, const char* what);

// The element's text as a finite number above zero; refused otherwise.
float positiveNumberText(const pugi::xml_node& element);

// The last child of `parent` called `name`, or a null node.
pugi::xml_node lastChild(const pugi::xml_node& parent, const char* name);

} // namespace lenticor::import
