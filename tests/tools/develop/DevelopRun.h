#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace tests::tools::develop {

// One run of the develop program: exit status, standard output and error.
struct DevelopRun {
    int exitStatus = -1;
    std::string output;
    std::string errors;

    // The JSON document of a --json run.
    nlohmann::json document() const { return nlohmann::json::parse(output); }
};

// Runs `develop ARGUMENTS` (already quoted for the shell) with its error
// stream captured through a file in `scratch`.
DevelopRun runDevelop(const std::filesystem::path& scratch, const std::string& arguments);

// The step of that name in a --json document, or null.
nlohmann::json stepNamed(const nlohmann::json& document, const std::string& name);

} // namespace tests::tools::develop
