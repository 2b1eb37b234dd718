#include "RoadReport.h"

#include <Common/NumberText.h>
#include <Common/PrintableText.h>

#include <utility>

namespace develop_road {

using nlohmann::ordered_json;

std::string plainText(const ordered_json& value) {
    if (value.is_string()) return common::printableText(value.get<std::string>());
    if (value.is_null()) return "none";
    if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
    if (value.is_number_float()) return common::decimalText(value.get<double>());
    if (value.is_array()) {
        std::string items;
        for (const auto& item : value) items += (items.empty() ? "" : ", ") + plainText(item);
        return "[" + items + "]";
    }
    if (value.is_object()) {
        std::string fields;
        for (const auto& [name, field] : value.items())
            fields += (fields.empty() ? "" : ", ") + common::printableText(name) + " " + plainText(field);
        return fields;
    }
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

namespace {

bool isListOfRecords(const ordered_json& value) {
    return value.is_array() && !value.empty() && value.front().is_object();
}

// Nested records flatten to "parent.name: value"; a list of records gets one
// line per record, as lenticor prints calibrations.
void printFields(std::ostream& out, const std::string& prefix, const ordered_json& fields) {
    for (const auto& [name, value] : fields.items()) {
        const std::string key = prefix + name;
        if (value.is_object()) {
            printFields(out, key + ".", value);
        } else if (isListOfRecords(value)) {
            for (std::size_t i = 0; i < value.size(); ++i)
                out << "    " << key << '[' << i << "]: " << plainText(value[i]) << '\n';
        } else {
            out << "    " << key << ": " << plainText(value) << '\n';
        }
    }
}

} // namespace

RoadReport::RoadReport(std::ostream& out, std::ostream& errors, bool json)
    : out_(out), errors_(errors), json_(json) {
    document_["steps"] = ordered_json::array();
}

void RoadReport::begin(ordered_json header) {
    ordered_json document = std::move(header);
    document["steps"] = ordered_json::array();
    document_ = std::move(document);
    if (json_) return;
    for (const auto& [name, value] : document_.items())
        if (name != "steps") out_ << name << ": " << plainText(value) << '\n';
    out_.flush();
}

void RoadReport::step(std::string_view name, ordered_json fields) {
    ++stepNumber_;
    if (json_) {
        ordered_json entry;
        entry["step"] = stepNumber_;
        entry["name"] = name;
        for (auto& [field, value] : fields.items()) entry[field] = std::move(value);
        document_["steps"].push_back(std::move(entry));
        return;
    }
    out_ << '\n' << stepNumber_ << ". " << name << '\n';
    printFields(out_, "", fields);
    out_.flush();
}

int RoadReport::fail(std::string_view step, const std::string& message, int exitStatus) {
    errors_ << "develop: " << step << ": " << common::printableText(message) << '\n';
    document_["failure"] = {{"step", step}, {"message", message}, {"exitStatus", exitStatus}};
    return exitStatus;
}

void RoadReport::finish() {
    const bool complete = !document_.contains("failure");
    if (json_) {
        document_["complete"] = complete;
        // A name that is not UTF-8 (a damaged archive's) must not stop the document.
        out_ << document_.dump(2, ' ', false, ordered_json::error_handler_t::replace) << '\n';
    } else if (complete) {
        out_ << "\nroad complete\n";
    }
    out_.flush();
}

} // namespace develop_road
