#pragma once

#include <CLI/CLI.hpp>

namespace lenticor::cli {

// `lenticor score CANDIDATE QUERY [--fuzziness F] [--options N] [--json]`:
// the fuzzy score the lens lookup ranks names with.
void addScoreCommand(CLI::App& app, int& exitStatus);

} // namespace lenticor::cli
