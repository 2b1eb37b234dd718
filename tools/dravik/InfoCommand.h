#pragma once

#include <CLI/CLI.hpp>

namespace dravik::cli {

// `dravik info [--json] FILE...`: opens and unpacks each file and prints every
// property of its develop object.
void addInfoCommand(CLI::App& app, int& exitStatus);

} // namespace dravik::cli
