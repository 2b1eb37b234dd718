#pragma once

#include <CLI/CLI.hpp>

namespace lenticor::cli {

// `lenticor import [DIR] -o ARCHIVE [--json]`: converts lensfun's XML lens
// database into a lens archive, writes the catalogue's companion file beside
// it (ARCHIVE.context: mounts, sensors, cameras) and reports what it wrote.
// An archive written through to a device or pipe gets no companion.
void addImportCommand(CLI::App& app, int& exitStatus);

} // namespace lenticor::cli
