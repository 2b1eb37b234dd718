#pragma once

#include <CLI/CLI.hpp>

namespace dravik::cli {

// `dravik wb [FILE] [--temperature T [--tint t]] [--rgb R,G,B] [--awb R,G,B]
// [--type N] [bounds] [--json]`: the develop object's white-balance
// conversions, on a raw file's as-shot white balance and matrices or, without
// a file, on a chosen raw data type.
void addWhiteBalanceCommand(CLI::App& app, int& exitStatus);

} // namespace dravik::cli
