// Names as dravik prints them: control characters reach a terminal escaped,
// JSON holds the names themselves, and a name that is not UTF-8 is no reason
// for the program to stop.

#include "DngFixtures.h"
#include "DravikRun.h"
#include "FileBytes.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace tests::helpers;
using namespace tests::tools::dravik;
using common::ScratchDirectory;
namespace fs = std::filesystem;

// Runs the text output, the error messages and the JSON output against two awkward file names,
// both of which a POSIX file system accepts.
TEST(DravikNames, ControlCharactersAreEscapedAndOtherBytesNeverStopTheProgram) {
    const ScratchDirectory dir;
    DngDescription description = bayerDng();
    // Gives the thumb runs below a preview to write.
    description.preview = JpegPreview{32, 24, true, false};
    const auto dng = writeDng(description);
    const fs::path control = dir.writeFile(std::string("shot\x1b[2J\nx.dng"), dng);
    // 0xE9 opens a three-byte sequence in UTF-8, but a full stop follows it, so the name is not
    // valid UTF-8.
    const fs::path latin1 = dir.writeFile(std::string("caf\xE9.dng"), dng);
    // ESC (0x1B) and the newline (0x0A) each turn into a backslash, an x and two upper-case hex
    // digits; the printable "[2J" between them stays as it is.
    const std::string escaped = dir.path().string() + "/shot\\x1B[2J\\x0Ax.dng";

    const struct {
        const char* name;
        std::string arguments;
        int exitStatus;
        std::string inOutput, inErrors;
    } cases[] = {
        {"info text", "info " + shellQuoted(control.string()), 0, "file: " + escaped + "\n", ""},
        {"thumb text", "thumb " + shellQuoted(control.string()) + " " + shellQuoted(control.string() + ".jpg"), 0,
         escaped + ".jpg: JPEG", ""},
        {"missing file", "info " + shellQuoted(control.string() + "-gone"), 1, "", escaped + "-gone: no such file"},
        {"wb argument", "wb --type 2 --temperature " + shellQuoted("5\x07"), 2, "", "'5\\x07' is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DravikRun run = runDravik(dir, c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
        EXPECT_NE(run.output.find(c.inOutput), std::string::npos) << run.output;
        EXPECT_NE(run.errors.find(c.inErrors), std::string::npos) << run.errors;
        // The raw newline is not searched for, since ordinary output ends its lines with one; the
        // escaped names expected above cover it.
        for (const char raw : {'\x1b', '\x07'}) {
            EXPECT_EQ(run.output.find(raw), std::string::npos);
            EXPECT_EQ(run.errors.find(raw), std::string::npos);
        }
    }

    // JSON keeps the name itself; bytes that are not UTF-8 become U+FFFD
    // instead of ending the program.
    const DravikRun json = runDravik(dir, "info --json " + shellQuoted(control.string()));
    ASSERT_EQ(json.exitStatus, 0) << json.errors;
    // Parsing undoes JSON's own escapes, so the control characters must come back byte for byte.
    EXPECT_EQ(nlohmann::json::parse(json.output)["file"], control.string());
    const std::string arguments[] = {
        "info --json " + shellQuoted(latin1.string()),
        "thumb --json " + shellQuoted(latin1.string()) + " " + shellQuoted(dir.path().string() + "/t\xE9.jpg"),
    };
    for (const std::string& argument : arguments) {
        const DravikRun run = runDravik(dir, argument);
        ASSERT_EQ(run.exitStatus, 0) << argument << ": " << run.errors;
        EXPECT_NE(nlohmann::json::parse(run.output).dump().find("\xEF\xBF\xBD"), std::string::npos) << run.output;
    }
}

} // namespace
