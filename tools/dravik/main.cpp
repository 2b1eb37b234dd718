#include "ExitStatus.h"
#include "InfoCommand.h"
#include "ProgramText.h"
#include "ThumbCommand.h"
#include "WhiteBalanceCommand.h"

#include <CLI/CLI.hpp>
#include <ProgramArguments.h>

#include <exception>
#include <string>

using namespace dravik::cli;

namespace {

// What is wrong with a command line that names no command the program has:
// the word given in its place, or that there is none.
std::string missingCommandText(const CLI::App& app, int argc, char** argv) {
    std::string names;
    for (const CLI::App* command : app.get_subcommands({}))
        names += (names.empty() ? "" : ", ") + command->get_name();
    // The word where a command belongs: an option the program does not have,
    // or a command it does not have.
    if (argc > 1) {
        const std::string word = argv[1];
        if (word.size() > 1 && word.front() == '-') return "no such option: " + word;
        return "no such command: " + word + " (the commands are " + names + ")";
    }
    return "no command given (the commands are " + names + ")";
}

// One line for a command line the parser refused, naming the command it
// concerns as every other message of that command does.
int refuseParse(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
    std::string command;
    for (const CLI::App* parsed : app.get_subcommands()) command = parsed->get_name();
    const bool noCommand = command.empty() && dynamic_cast<const CLI::RequiredError*>(&error) != nullptr &&
                           app.get_subcommands().empty();
    printProblem(command, noCommand ? missingCommandText(app, argc, argv) : program_arguments::parseErrorText(error));
    return kBadArguments;
}

} // namespace

int main(int argc, char** argv) {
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
            if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
            return refuseParse(app, error, argc, argv);
        }
        return exitStatus;
    } catch (const std::exception& error) {
        printProblem("", std::string("unexpected failure: ") + error.what());
    } catch (...) {
        printProblem("", "unexpected failure");
    }
    return kFailed;
}
