#include "CatalogueCommands.h"
#include "ImportCommand.h"
#include "ScoreCommand.h"

#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    CLI::App app{"lenticor: lens archives through the Lenticor catalogue library"};
    app.require_subcommand(1);
    int exitStatus = 0;
    lenticor::cli::addImportCommand(app, exitStatus);
    lenticor::cli::addCatalogueCommands(app, exitStatus);
    lenticor::cli::addScoreCommand(app, exitStatus);
    CLI11_PARSE(app, argc, argv);
    return exitStatus;
}
