#pragma once

#include <Common/ScratchDirectory.h>

#include <string>

namespace tests::tools::dravik {

// One run of the dravik program: exit status, standard output and error.
struct DravikRun {
    int exitStatus;
    std::string output, errors;
};

// Runs `dravik ARGUMENTS` (already quoted for the shell) with its error
// stream captured through a file in `dir`.
DravikRun runDravik(const common::ScratchDirectory& dir, const std::string& arguments);

} // namespace tests::tools::dravik
