#pragma once

#include <CLI/CLI.hpp>

namespace lenticor::cli {

// `lenticor import [DIR] -o ARCHIVE [--json]`: converts lensfun's XML lens
// database into a lens archive and reports how many lenses it wrote.
void addImportCommand(CLI::App& app, int& exitStatus);

} // namespace lenticor::cli
