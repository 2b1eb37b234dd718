/*
 * Registers the commands, parses the command line and returns the chosen command's status. The
 * work itself happens inside the parse, whose callbacks write exitStatus.
 */
#include "ArgumentErrors.h"
#include "CatalogueCommands.h"
#include "ImportCommand.h"
#include "MatchCommand.h"
#include "ScoreCommand.h"

#include <Common/PrintableText.h>

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <new>

namespace {

int run(int argc, char** argv) {
    CLI::App app{"lenticor: lens archives through the Lenticor catalogue library"};
    // Exactly one command must be named; anything else makes the parse throw and is answered
    // below.
    app.require_subcommand(1);
    // The callbacks keep a reference to this, so it must outlive the parse.
    int exitStatus = 0;
    lenticor::cli::addImportCommand(app, exitStatus);
    lenticor::cli::addCatalogueCommands(app, exitStatus);
    lenticor::cli::addScoreCommand(app, exitStatus);
    lenticor::cli::addMatchCommand(app, exitStatus);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help also arrives here, as a ParseError with the success code.
        return lenticor::cli::answerParseError(app, error, argc, argv);
    }
    return exitStatus;
}

} // namespace

int main(int argc, char** argv) {
    // No exception leaves the program: whatever was not foreseen ends it
    // with one line and status 1, never an abort.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "lenticor: not enough memory\n";
    } catch (const std::exception& error) {
        std::cerr << "lenticor: " << common::printableText(error.what()) << '\n';
    }
    return 1;
}
