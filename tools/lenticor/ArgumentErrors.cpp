#include "ArgumentErrors.h"

#include <string_view>

namespace lenticor::cli {

namespace {

std::string commandNames(const CLI::App& app) {
    std::string names;
    for (const CLI::App* command : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + command->get_name();
    return names;
}

// What is wrong with a command line that names no command the program has:
// the word where a command belongs (an option or a command the program does
// not have), or that there is none.
std::string missingCommandText(const CLI::App& app, int argc, const char* const* argv) {
    if (argc > 1) {
        const std::string_view word = argv[1];
        if (word.size() > 1 && word.front() == '-') return "no such option: " + std::string(word);
        return "no such command: " + std::string(word) + " (the commands are " + commandNames(app) + ")";
    }
    return "no command given (the commands are " + commandNames(app) + ")";
}

} // namespace

int refuseArguments(const std::string& command, const std::string& message) {
    return program_arguments::refuse(command.empty() ? "lenticor" : "lenticor " + command, message);
}

int answerParseError(const CLI::App& app, const CLI::ParseError& error, int argc, const char* const* argv) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);  // --help
    if (const auto given = app.get_subcommands(); !given.empty())
        return refuseArguments(given.front()->get_name(), program_arguments::parseErrorText(error));
    return refuseArguments("", missingCommandText(app, argc, argv));
}

} // namespace lenticor::cli
