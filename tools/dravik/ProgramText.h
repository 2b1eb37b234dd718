#pragma once
// What dravik prints besides its results: one line per problem on stderr,
// control characters in names escaped, and JSON that never throws on a name
// that is not UTF-8.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace dravik::cli {

// "dravik COMMAND: MESSAGE" ("dravik: MESSAGE" without a command) on stderr,
// with control characters escaped.
void printProblem(std::string_view command, std::string_view message);

// `value` with the control characters of every text in it escaped, for the
// text form of a description.
nlohmann::ordered_json withPrintableText(nlohmann::ordered_json value);

// The JSON text of `value`; bytes that are not UTF-8 become U+FFFD.
std::string jsonText(const nlohmann::ordered_json& value);

} // namespace dravik::cli
