#include "ElementText.h"

#include "XmlText.h"

#include <Common/PrintableText.h>

namespace lenticor::import {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string tagOf(const pugi::xml_node& element) { return std::string("<") + element.name() + ">"; }

// The element's one text, decoded, not yet trimmed nor checked. `what` says
// what the text stands for in messages ("a name").
std::string singleText(const pugi::xml_node& element, const char* what) {
    pugi::xml_node text;
    for (const pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
            throw ElementError(element, tagOf(element) + " holds markup; " + what + " is text only");
        if (text)
            throw ElementError(element, tagOf(element) + " is split by markup (a comment?); " + what + " is one text");
        text = child;
    }
    std::optional<std::string> decoded =
        !text ? std::string() : text.type() == pugi::node_cdata ? std::string(text.value()) : decodeXmlText(text.value());
    if (!decoded) throw ElementError(element, tagOf(element) + " holds a character reference beyond Unicode");
    return std::move(*decoded);
}

} // namespace

std::string nameText(const pugi::xml_node& element, NameCheck check) {
    const std::string name(trimmed(singleText(element, "a name")));
    if (name.empty()) throw ElementError(element, "empty " + tagOf(element));
    if (auto problem = check(name))
        throw ElementError(element, tagOf(element) + " \"" + common::printableText(name) + "\" " + *problem);
    return name;
}

pugi::xml_node untranslatedChild(const pugi::xml_node& parent, const char* name) {
    pugi::xml_node chosen;
    for (const pugi::xml_node child : parent.children(name))
        if (!child.attribute("lang")) chosen = child;
    return chosen;
}

std::string untranslatedText(const pugi::xml_node& parent, const char* name, NameCheck check) {
    const pugi::xml_node chosen = untranslatedChild(parent, name);
    if (!chosen)
        throw ElementError(parent, tagOf(parent) + " without an untranslated <" + std::string(name) + ">");
    return nameText(chosen, check);
}

std::string elementText(const pugi::xml_node& element, const char* what) {
    return std::string(trimmed(singleText(element, what)));
}

float positiveNumberText(const pugi::xml_node& element) {
    const std::string text = elementText(element, "a number");
    const std::optional<float> value = finiteNumber(text);
    if (!value || *value <= 0)
        throw ElementError(element, tagOf(element) + " \"" + common::printableText(text) + "\" is not a positive number");
    return *value;
}

pugi::xml_node lastChild(const pugi::xml_node& parent, const char* name) {
    pugi::xml_node chosen;
    for (const pugi::xml_node child : parent.children(name)) chosen = child;
    return chosen;
}

} // namespace lenticor::import
