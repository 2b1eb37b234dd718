/*
 * Runs the develop program through the shell and picks single steps out of the JSON document it
 * prints, for the tests that check those steps.
 */
#include "DevelopRun.h"

#include "FileBytes.h"
#include "ShellCommand.h"

namespace tests::tools::develop {

using tests::helpers::shellQuoted;

DevelopRun runDevelop(const std::filesystem::path& scratch, const std::string& arguments) {
    const std::filesystem::path errors = scratch / "develop-stderr.txt";
    const auto result = tests::helpers::runCommand(shellQuoted(DEVELOP_PROGRAM) + " " + arguments + " 2>" +
                                                 shellQuoted(errors.string()));
    const auto errorBytes = tests::helpers::readFileBytes(errors);
    return {result.exitStatus, result.standardOutput, std::string(errorBytes.begin(), errorBytes.end())};
}

nlohmann::json stepNamed(const nlohmann::json& document, const std::string& name) {
    for (const auto& step : document.at("steps"))
        if (step.at("name") == name) return step;
    // Becomes a JSON null, which callers can test with is_null() or is_object(); of two steps with
    // the same name the first wins.
    return nullptr;
}

} // namespace tests::tools::develop
