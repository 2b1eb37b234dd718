#pragma once

#include <string>
#include <string_view>

namespace tests::helpers {

// `argument` as one word for /bin/sh, whatever characters it holds.
std::string shellQuoted(std::string_view argument);

struct CommandResult {
    // The exit status, or 128 plus the signal number when a signal ended the command.
    int exitStatus = -1;
    std::string standardOutput;
};

// Runs `commandLine` through /bin/sh and reads its standard output to the end.
// Standard error is left to the caller's redirections. Throws when the shell
// cannot be started.
CommandResult runCommand(const std::string& commandLine);

} // namespace tests::helpers
