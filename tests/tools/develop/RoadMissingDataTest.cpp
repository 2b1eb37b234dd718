// Sensor data a file lacks is never developed into a picture: the road stops
// at the unpack step with one line naming the cause, and writes nothing. A
// file that is merely small develops.

#include "CameraFiles.h"
#include "DevelopRun.h"
#include "DngFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
namespace fs = std::filesystem;

TEST(RoadMissingData, StopsAtUnpackForDataTheFileLacks) {
    const common::ScratchDirectory dir;
    // The name does double duty: it labels failures and, after "out-", names the case's output
    // directory.
    const struct {
        std::string name;
        fs::path file;
        std::string message;
    } cases[] = {
        {"stripped", dir.writeFile("stripped.dng", strippedLosslessDngBytes()),
         "the file holds almost none of its sensor data"},
        {"lossy cut", dir.writeFile("cut.dng", cutInTheSensorStrip(writeDng(darkLossyDng()))),
         "the compressed sensor data ends before the picture does"},
        {"sony", kCameraSamples / "sony-slt-a55v_TRUNCATED_gps.arw", "the file ends before its sensor data does"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases write their own file just above, so only the camera sample can be absent.
        // Moving on, rather than skipping the test, keeps the results of the other cases.
        if (!fs::exists(c.file)) {
            std::cout << "[ skipped  ] " << c.file << " is not there\n";
            continue;
        }
        // A directory per case keeps one run's files out of the next one's checks. "out-lossy cut"
        // contains a space, so the path must be quoted for the shell.
        const fs::path out = dir.path() / ("out-" + c.name);
        const DevelopRun run = runDevelop(dir.path(), shellQuoted(c.file.string()) + " --out " + shellQuoted(out.string()));
        // Status 4 marks a stop at the unpack step; a stop at the rendering gives 7 and refused
        // options give 2.
        EXPECT_EQ(run.exitStatus, 4) << run.errors;
        // With start position 0, rfind can match only at the very beginning, so this is a prefix
        // test: further detail may follow the message on the same line.
        EXPECT_EQ(run.errors.rfind("develop: unpack: " + c.file.string() + ": " + c.message, 0), 0u) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        for (const char* picture : {"developed.jpg", "developed.png", "developed.tif"})
            EXPECT_FALSE(fs::exists(out / picture)) << picture;
        EXPECT_FALSE(fs::exists(out / "preview.jpg"));
    }
}

TEST(RoadMissingData, DevelopsASmallFileThatLacksNothing) {
    const common::ScratchDirectory dir;
    // The same description as the "lossy cut" case, but left uncut, so size or darkness alone
    // cannot be what gets a file refused.
    DngDescription dark = darkLossyDng();
    dark.asShotNeutral = std::vector<Rational>{{1, 2}, {1, 1}, {2, 3}};
    const fs::path file = dir.writeFile("dark.dng", writeDng(dark));
    // Guards the premise: at 16384 bytes or more the file would no longer count as small, and the
    // test would prove nothing.
    ASSERT_LT(fs::file_size(file), 16u * 1024);
    const fs::path out = dir.path() / "out";
    const DevelopRun run = runDevelop(dir.path(), shellQuoted(file.string()) + " --json --out " + shellQuoted(out.string()));
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(stepNamed(run.document(), "unpack")["sensorData"]["status"], "whole");
    EXPECT_TRUE(fs::exists(out / "developed.jpg"));
}

} // namespace
