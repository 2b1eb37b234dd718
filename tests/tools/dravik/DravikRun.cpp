/*
 * Runs the dravik program through the shell and gathers its results: standard output comes from
 * runCommand, standard error through stderr.txt in the caller's directory, which each run
 * overwrites.
 */
#include "DravikRun.h"

#include "FileBytes.h"
#include "ShellCommand.h"

#include <filesystem>

namespace tests::tools::dravik {

DravikRun runDravik(const common::ScratchDirectory& dir, const std::string& arguments) {
    const std::filesystem::path errors = dir.path() / "stderr.txt";
    const auto result = helpers::runCommand(helpers::shellQuoted(DRAVIK_CLI_PROGRAM) + " " + arguments + " 2>" +
                                            helpers::shellQuoted(errors.string()));
    const auto errorBytes = helpers::readFileBytes(errors);
    return {result.exitStatus, result.standardOutput, std::string(errorBytes.begin(), errorBytes.end())};
}

} // namespace tests::tools::dravik
