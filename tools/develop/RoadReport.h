#pragma once

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <string_view>

namespace develop_road {

// Prints the road as it is walked: each step as a short block of "name: value"
// lines for people, or, with JSON, one document once the road ends (a failed
// road included), so that nothing else ever lands inside it.
class RoadReport {
public:
    RoadReport(std::ostream& out, std::ostream& errors, bool json);

    // What the road runs on: raw file, lens archive, output directory.
    void begin(nlohmann::ordered_json header);

    // One step done, with what it found.
    void step(std::string_view name, nlohmann::ordered_json fields);

    // The step that stopped the road: one line on the error stream naming the
    // step, and the failure in the JSON document. Returns `exitStatus`.
    int fail(std::string_view step, const std::string& message, int exitStatus);

    // Ends the report: the JSON document, or the closing line for people.
    void finish();

private:
    std::ostream& out_;
    std::ostream& errors_;
    bool json_;
    int stepNumber_ = 0;
    nlohmann::ordered_json document_;
};

// A JSON value as people read it: text bare with its control characters
// escaped (a NUL as \x00), null as "none", floats with the shortest
// decimals, lists in brackets.
std::string plainText(const nlohmann::ordered_json& value);

} // namespace develop_road
