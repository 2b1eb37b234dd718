/*
 * Describes a lens and its correction models as ordered JSON, and as text derived from that same
 * JSON. Overloads handle the three kinds of model, and one template applies them to a whole list.
 * An absent list stays distinct from an empty one in the JSON. The text form gives single values a
 * line each and spreads each model list over one line per model.
 */
#include <Describe/LensDescription.h>

#include <Common/NumberText.h>

#include <sstream>

namespace lenticor::cli {

using common::decimalText;
using common::shortestDecimal;
using nlohmann::ordered_json;

namespace {

ordered_json text(const std::optional<std::string>& value) { return value ? ordered_json(*value) : ordered_json(); }

ordered_json terms(const std::optional<std::vector<float>>& values) {
    // Absent terms give null, while a present but empty list gives [].
    if (!values) return nullptr;
    ordered_json list = ordered_json::array();
    for (float value : *values) list.push_back(shortestDecimal(value));
    return list;
}

ordered_json describe(const LTLensCalibDistortionAttr& attr) {
    // A braced list whose items are all pairs starting with a string becomes a JSON object, with
    // the fields in the order written.
    return {{"model", attr.model()},
            {"focal", shortestDecimal(attr.focal())},
            {"realFocal", shortestDecimal(attr.realFocal())},
            {"terms", terms(attr.terms())}};
}

ordered_json describe(const LTLensCalibTCAAttr& attr) {
    return {{"model", attr.model()}, {"focal", shortestDecimal(attr.focal())}, {"terms", terms(attr.terms())}};
}

ordered_json describe(const LTLensCalibVignettingAttr& attr) {
    return {{"model", attr.model()},
            {"focal", shortestDecimal(attr.focal())},
            {"aperture", shortestDecimal(attr.aperture())},
            {"distance", shortestDecimal(attr.distance())},
            {"terms", terms(attr.terms())}};
}

template <typename Attr>
ordered_json models(const std::optional<std::vector<Attr>>& list) {
    if (!list) return nullptr;
    ordered_json described = ordered_json::array();
    // Overload resolution on Attr picks the matching describe, so a new kind of model needs its
    // own overload.
    for (const Attr& attr : *list) described.push_back(describe(attr));
    return described;
}

// A JSON value as people read it: text bare, numbers shortest, lists in brackets.
std::string plain(const ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "none";
    // dump() would write 18.0 where this gives 18. The values were already put through
    // shortestDecimal, so no stray digits of a float appear.
    if (value.is_number_float()) return decimalText(value.get<double>());
    if (value.is_array()) {
        std::string items;
        // Recursion formats the items by the same rules: terms of 0.5 and 2 become "[0.5, 2]".
        for (const auto& item : value) items += (items.empty() ? "" : ", ") + plain(item);
        return "[" + items + "]";
    }
    return value.dump();
}

} // namespace

ordered_json describeLens(const LTLens& lens) {
    return {{"maker", text(lens.maker())},
            {"model", text(lens.model())},
            {"minFocal", shortestDecimal(lens.minFocal())},
            {"maxFocal", shortestDecimal(lens.maxFocal())},
            {"minAperture", shortestDecimal(lens.minAperture())},
            {"maxAperture", shortestDecimal(lens.maxAperture())},
            {"distortionCorr", models(lens.distortionCorr())},
            {"tcaCorr", models(lens.tcaCorr())},
            {"vignettingCorr", models(lens.vignettingCorr())}};
}

std::string describeLensAsText(const LTLens& lens) {
    std::ostringstream out;
    // The description needs a name of its own: items() only refers to it, and a temporary would be
    // gone before the loop runs.
    const ordered_json description = describeLens(lens);
    for (const auto& [name, value] : description.items()) {
        // An absent model list is null, so it lands here and prints as "tcaCorr: none"; an empty
        // list passes on and prints no line at all.
        if (!value.is_array()) {
            out << name << ": " << plain(value) << '\n';
            continue;
        }
        // One line per model: "distortionCorr[0]: model 3, focal 18, ..."
        for (std::size_t i = 0; i < value.size(); ++i) {
            out << name << '[' << i << "]:";
            // The first field follows the colon after a space, the later ones after a comma.
            const char* separator = " ";
            for (const auto& [field, fieldValue] : value[i].items()) {
                out << separator << field << ' ' << plain(fieldValue);
                separator = ", ";
            }
            out << '\n';
        }
    }
    return out.str();
}

ordered_json describeEntry(const LTLensEntry& entry) {
    return {{"pos", entry.pos}, {"len", entry.len}, {"maker", entry.maker}, {"model", entry.model}};
}

} // namespace lenticor::cli
