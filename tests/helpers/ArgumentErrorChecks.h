#pragma once
// Command lines a program cannot take: one line of our own words on its error
// stream and status 2; help on standard output and status 0.

#include "ShellCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

namespace tests::helpers {

struct ArgumentErrorCase {
    std::string arguments;
    std::string start;  // of everything on the error stream
};

// `commandLine` turns arguments into the shell command that runs the program.
inline void expectArgumentErrorsAndHelp(const std::function<std::string(const std::string&)>& commandLine,
                                        std::initializer_list<ArgumentErrorCase> cases) {
    for (const ArgumentErrorCase& c : cases) {
        const CommandResult result = runCommand(commandLine(c.arguments) + " 2>&1 >/dev/null");
        EXPECT_EQ(result.exitStatus, 2) << c.arguments;
        EXPECT_EQ(result.standardOutput.rfind(c.start, 0), 0u) << c.arguments << ": " << result.standardOutput;
        EXPECT_EQ(std::count(result.standardOutput.begin(), result.standardOutput.end(), '\n'), 1)
            << result.standardOutput;
    }
    const CommandResult help = runCommand(commandLine("--help") + " 2>/dev/null");
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.standardOutput.find("Usage"), std::string::npos) << help.standardOutput;
}

} // namespace tests::helpers
