#pragma once

#include <CLI/CLI.hpp>

namespace lenticor::cli {

// The read side of a lens archive:
//   lenticor makers ARCHIVE [--json]
//   lenticor lenses ARCHIVE MAKER [--json]
//   lenticor find ARCHIVE MAKER MODEL [--json]
void addCatalogueCommands(CLI::App& app, int& exitStatus);

} // namespace lenticor::cli
