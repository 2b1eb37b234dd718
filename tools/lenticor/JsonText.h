#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace lenticor::cli {

// `value` as the program prints JSON: indented by two. Text that is not
// UTF-8 (names and paths as the user gave them) has each ill-formed byte
// replaced by U+FFFD, so that the output stays JSON whatever came in.
template <typename Json>
std::string jsonText(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

} // namespace lenticor::cli
