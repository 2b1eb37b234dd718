#pragma once

#include <CLI/CLI.hpp>
#include <ProgramArguments.h>

#include <string>

namespace lenticor::cli {

// The status of every command line the program cannot take, whatever found
// it wrong (the parser or a command's own checks), so that a script tells
// wrong arguments from an archive it cannot read (1).
inline constexpr int kBadArguments = program_arguments::kWrongArguments;

// Prints "lenticor COMMAND: MESSAGE" (or "lenticor: MESSAGE" without a
// command) as one line on stderr and gives kBadArguments.
int refuseArguments(const std::string& command, const std::string& message);

// Answers the parser's refusal of the command line: help as the parser
// prints it (status 0), anything else as one line naming the command it
// concerns, or the command that does not exist (status kBadArguments).
int answerParseError(const CLI::App& app, const CLI::ParseError& error, int argc, const char* const* argv);

} // namespace lenticor::cli
