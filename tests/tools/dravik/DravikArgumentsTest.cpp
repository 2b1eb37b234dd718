// Command lines dravik cannot take: one line naming what is wrong, status 2,
// nothing on standard output; help is printed on standard output.

#include "DravikRun.h"
#include "FileBytes.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using namespace tests::helpers;
using namespace tests::tools::dravik;
using common::ScratchDirectory;
namespace fs = std::filesystem;

// Runs dravik with command lines it must refuse, and with requests for help, and checks which
// stream receives the answer. Refusals are compared from the start of the error text, so a line
// may go on after the expected words, but it must be the only one. Each test has its own scratch
// directory, which it hands to every run.
TEST(DravikArguments, WrongCommandLinesGetOneLineAndStatusTwo) {
    const ScratchDirectory dir;
    const struct {
        std::string arguments;
        std::string line;
    } cases[] = {
        {"bogus", "dravik: no such command: bogus (the commands are info, thumb, wb)"},
        {"", "dravik: no command given (the commands are info, thumb, wb)"},
        {"--bogus", "dravik: no such option: --bogus"},
        {"info --bogus x.dng", "dravik info: no such option: --bogus"},
        {"thumb a b c", "dravik thumb: one argument too many: c"},
        {"wb --temperature", "dravik wb: --temperature: a value is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const DravikRun run = runDravik(dir, c.arguments);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(run.errors.rfind(c.line, 0), 0u) << run.errors;
        EXPECT_TRUE(run.output.empty()) << run.output;
    }
}

TEST(DravikArguments, HelpGoesToStandardOutput) {
    const ScratchDirectory dir;
    // Help is asked of the program and of a single command, and both must succeed with empty
    // standard error, the reverse of a refusal.
    for (const char* arguments : {"--help", "wb --help"}) {
        const DravikRun run = runDravik(dir, arguments);
        EXPECT_EQ(run.exitStatus, 0) << arguments;
        EXPECT_NE(run.output.find("Usage"), std::string::npos) << arguments << ": " << run.output;
        EXPECT_TRUE(run.errors.empty()) << run.errors;
    }
}

} // namespace
