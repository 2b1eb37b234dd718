#include "ArgumentErrors.h"

#include <Common/PrintableText.h>

#include <iostream>
#include <string_view>

namespace lenticor::cli {

namespace {

std::string subcommandNames(const CLI::App& app) {
    std::string names;
    const auto subcommands = app.get_subcommands([](const CLI::App*) { return true; });
    for (std::size_t i = 0; i < subcommands.size(); ++i) {
        if (i > 0) names += i + 1 == subcommands.size() ? " or " : ", ";
        names += subcommands[i]->get_name();
    }
    return names;
}

// The first argument that is no option (where a subcommand belongs), or the
// first option when all are options. Empty for an empty command line.
std::string_view firstArgument(int argc, const char* const* argv, bool option) {
    for (int i = 1; i < argc; ++i)
        if ((argv[i][0] == '-') == option) return argv[i];
    return {};
}

} // namespace

int refuseArguments(const std::string& command, const std::string& message) {
    std::cerr << "lenticor: " << (command.empty() ? std::string() : command + ": ") << common::printableText(message)
              << '\n';
    return kBadArguments;
}

int answerParseError(const CLI::App& app, const CLI::ParseError& error, int argc, const char* const* argv) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);  // --help
    if (const auto given = app.get_subcommands(); !given.empty())
        return refuseArguments(given.front()->get_name(), error.what());
    // Nothing was taken for a subcommand: a word that names none, or none given.
    if (const std::string_view word = firstArgument(argc, argv, false); !word.empty())
        return refuseArguments("", "unknown subcommand " + std::string(word) + " (the subcommands are " +
                                       subcommandNames(app) + ")");
    if (const std::string_view option = firstArgument(argc, argv, true); !option.empty())
        return refuseArguments("", "unknown option " + std::string(option) + " before the subcommand (one of " +
                                       subcommandNames(app) + ")");
    if (error.get_name() == "RequiredError")
        return refuseArguments("", "a subcommand is required: " + subcommandNames(app));
    return refuseArguments("", error.what());
}

} // namespace lenticor::cli
