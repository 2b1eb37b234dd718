#pragma once

#include <CLI/CLI.hpp>

namespace dravik::cli {

// `dravik thumb FILE OUT`: writes the embedded preview of a raw file.
void addThumbCommand(CLI::App& app, int& exitStatus);

} // namespace dravik::cli
