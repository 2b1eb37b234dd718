#include "ProgramText.h"

#include <Common/PrintableText.h>

#include <iostream>

namespace dravik::cli {

void printProblem(std::string_view command, std::string_view message) {
    std::cerr << "dravik" << (command.empty() ? "" : " ") << command << ": " << common::printableText(message) << '\n';
}

nlohmann::ordered_json withPrintableText(nlohmann::ordered_json value) {
    if (value.is_string()) return common::printableText(value.get<std::string>());
    if (value.is_structured())
        for (auto& item : value) item = withPrintableText(std::move(item));
    return value;
}

std::string jsonText(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace dravik::cli
