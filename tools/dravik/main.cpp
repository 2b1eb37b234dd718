#include "InfoCommand.h"
#include "ThumbCommand.h"
#include "WhiteBalanceCommand.h"

#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    CLI::App app{"dravik: raw files through the Dravik develop library"};
    app.require_subcommand(1);
    int exitStatus = 0;
    dravik::cli::addInfoCommand(app, exitStatus);
    dravik::cli::addThumbCommand(app, exitStatus);
    dravik::cli::addWhiteBalanceCommand(app, exitStatus);
    CLI11_PARSE(app, argc, argv);
    return exitStatus;
}
