#include "ExitStatus.h"
#include "InfoCommand.h"
#include "ProgramText.h"
#include "ThumbCommand.h"
#include "WhiteBalanceCommand.h"

#include <CLI/CLI.hpp>

#include <exception>

int main(int argc, char** argv) {
    using namespace dravik::cli;
    // Nothing escapes: an exception here is a bug, reported as a failure.
    try {
        CLI::App app{"dravik: raw files through the Dravik develop library"};
        app.require_subcommand(1);
        int exitStatus = kSucceeded;
        addInfoCommand(app, exitStatus);
        addThumbCommand(app, exitStatus);
        addWhiteBalanceCommand(app, exitStatus);
        try {
            app.parse(argc, argv);
        } catch (const CLI::ParseError& error) {
            // --help and --version print and succeed; any other parse error
            // is a wrong command line, whatever the parser's own number.
            return app.exit(error) == 0 ? kSucceeded : kBadArguments;
        }
        return exitStatus;
    } catch (const std::exception& error) {
        printProblem("", std::string("unexpected failure: ") + error.what());
    } catch (...) {
        printProblem("", "unexpected failure");
    }
    return kFailed;
}
