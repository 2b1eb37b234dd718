#pragma once

#include <CLI/CLI.hpp>

namespace lenticor::cli {

// `lenticor match [--json] ARCHIVE [--camera-maker M] [--camera-model M]
// [--lens-maker M] [--lens-model M] [--focal F] [--aperture A]`: the lens the
// shot-aware matcher finds for one shot, with its confidence, and the camera
// as the catalogue knows it; or `no match` and why. Exits 0 with or without a
// match, 1 for an archive it cannot read, kBadArguments (ArgumentErrors.h) for
// arguments it cannot take.
void addMatchCommand(CLI::App& app, int& exitStatus);

} // namespace lenticor::cli
