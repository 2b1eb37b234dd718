// How the road stops: one line naming the step, and an exit status per cause.

#include "DevelopRun.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using common::ScratchDirectory;
namespace fs = std::filesystem;

// Runs one table of command lines against files made once up front, so no row may depend on
// another's result. Status 2 stands for unusable arguments, 3 for an input that cannot be opened,
// 5 for an output that cannot be made and 6 for a white balance that cannot be applied.
TEST(RoadFailure, NamesTheStepAndExitsWithItsStatus) {
    const ScratchDirectory dir;
    const std::string shot = shellQuoted(dir.writeFile("shot.dng", writeDng(shotDng())).string());
    // Keeps the as-shot neutral but drops colorMatrix1, so a request by temperature and tint is
    // expected to stop at the white balance step.
    DngDescription withoutMatrices = shotDng();
    withoutMatrices.colorMatrix1.reset();
    const std::string plain = shellQuoted(dir.writeFile("plain.dng", writeDng(withoutMatrices)).string());
    // A regular file that exists gets past the checks that stop the missing path and the
    // directory, so this row reaches the decoder and fails there.
    const std::string garbage =
        shellQuoted(dir.writeFile("garbage.cr2", std::vector<std::uint8_t>(4096, 0x5A)).string());
    const std::string missing = shellQuoted((dir.path() / "missing.dng").string());
    const std::string directory = shellQuoted(dir.path().string());
    // The path runs through an ordinary file, so no directory can be made at its end. The suffix
    // is added before quoting, which keeps the whole path one shell word.
    const std::string blocked = shellQuoted(dir.writeFile("file", std::vector<std::uint8_t>{'x'}).string() + "/out");
    const std::string out = " --out " + shellQuoted((dir.path() / "out").string());
    // The target is never created. The link itself exists, though a lookup that follows it finds
    // nothing, and the expected message has to name both the link and its target.
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    const std::string dangling = shellQuoted((dir.path() / "dangling").string());

    const struct {
        std::string arguments;
        int exitStatus;
        // Searched for anywhere in the stream, so a row may give only the words that matter: a
        // lone --temperature must be answered with a message naming --tint, and the other way
        // round. The values 1e39 and 1e-50 fit a double but not a float, whose largest value is
        // about 3.4e38 and smallest about 1.4e-45, and both are expected to be refused.
        std::string message;  // on the error stream
    } cases[] = {
        {missing + out, 3, "develop: setup: " + (dir.path() / "missing.dng").string() + ": no such file"},
        {garbage + out, 3, "develop: setup: " + (dir.path() / "garbage.cr2").string() +
                               ": not a raw file the decoder can open"},
        {directory + out, 3, "not a regular file"},
        {shot + " --out " + blocked, 5, "develop: output: "},
        {shot + " --out " + dangling, 5,
         "develop: output: " + (dir.path() / "dangling").string() +
             ": cannot create the directory: it is a symbolic link to " + (dir.path() / "nowhere").string() +
             ", which does not exist"},
        {plain + out + " --temperature 5000 --tint 1", 6, "develop: white balance: "},
        // Multipliers the rendering cannot apply are the chosen white balance's failure.
        {shot + out + " --temperature 1000 --tint -5", 6, "develop: white balance: "},
        {shot + out + " --temperature 5000 --tint 100", 6, "develop: white balance: "},
        {shot + out + " --temperature 5000", 2, "--tint"},
        {shot + out + " --tint 1", 2, "--temperature"},
        {shot + out + " --temperature nan --tint 1", 2, "develop: --temperature: 'nan' is not a finite number"},
        {shot + out + " --temperature -50 --tint 1", 2, "develop: --temperature: '-50' is not a positive number"},
        {shot + out + " --temperature 0 --tint 1", 2, "develop: --temperature: '0' is not a positive number"},
        {shot + out + " --temperature 1e308 --tint 1", 2, "develop: --temperature: '1e308' is too large"},
        {shot + out + " --temperature 1e-50 --tint 1", 2, "develop: --temperature: '1e-50' is too close to 0"},
        {shot + out + " --temperature 5000 --tint 1e39", 2, "develop: --tint: '1e39' is too large"},
        {shot + out + " --temperature 5000 --tint warm", 2, "develop: --tint: 'warm' is not a number"},
        {shot + out + " --colour red", 2, "develop: no such option: --colour"},
        {shot + out + " --bogus", 2, "develop: no such option: --bogus"},
        {shot + out + " " + shot, 2, "develop: one argument too many: "},
        {shot + out + " --threads abc", 2, "develop: --threads: 'abc' is not a count (a whole number from 1 to 4096)"},
        {shot + out + " --threads 0", 2, "develop: --threads: '0' is not from 1 to 4096"},
        {shot + out + " --threads 99999999999999999999", 2, "is not from 1 to 4096"},
        {shot + out + " --png-compression best", 2, "develop: --png-compression: "},
        // Output settings that the format cannot take, or that the reference fixes.
        {shot + out + " --bits 16", 2, "develop: --bits 16: "},
        {shot + out + " --quality 0", 2, "develop: --quality: '0' is not from 1 to 100"},
        {shot + out + " --quality 101", 2, "develop: --quality: '101' is not from 1 to 100"},
        {shot + out + " --quality 50 --format png", 2, "develop: --quality: only a JPEG"},
        {shot + out + " --png-compression none", 2, "develop: --png-compression: "},
        {shot + out + " --reference --format tiff", 2, "develop: --format excludes --reference"},
        {shot + out + " --look bogus", 2, "develop: --look: bogus"},
        {shot + out + " --colour-space rec2020", 2, "develop: --colour-space: rec2020"},
    };
    for (const auto& c : cases) {
        const DevelopRun run = runDevelop(dir.path(), c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.arguments << "\n" << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.arguments << "\n" << run.errors;
        // The allowance includes paths, and the dangling link's message holds the scratch
        // directory's path twice, so a very long temporary directory could use it up.
        EXPECT_LT(run.errors.size(), 400u) << "no number spelled out in full: " << run.errors;
        // Exactly one newline also means the line must be ended: text without a newline fails just
        // as two lines do.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(run.errors.rfind("develop: ", 0), 0u) << run.errors;
    }
    // Checked once after all rows, since most of them share this directory; a picture found here
    // shows that some row wrote one, but not which.
    for (const char* picture : {"developed.jpg", "developed.png", "developed.tif"})
        EXPECT_FALSE(fs::exists(dir.path() / "out" / picture)) << picture;
}

// A failed road still prints one whole JSON document, with the steps it
// finished and the one that stopped it.
TEST(RoadFailure, JsonDocumentTellsTheFailedStep) {
    const ScratchDirectory dir;
    const fs::path garbage = dir.writeFile("garbage.cr2", std::vector<std::uint8_t>(4096, 0x5A));
    const DevelopRun run = runDevelop(dir.path(), shellQuoted(garbage.string()) + " --json --out " +
                                                      shellQuoted((dir.path() / "out").string()));
    ASSERT_EQ(run.exitStatus, 3) << run.errors;
    const auto doc = run.document();
    EXPECT_FALSE(doc["complete"].get<bool>());
    EXPECT_EQ(doc["failure"]["step"], "setup");
    EXPECT_EQ(doc["failure"]["exitStatus"], 3);
    // The size is asserted first because the next check indexes element 0. The failed setup step
    // is expected under the failure entry only, not among the finished steps.
    ASSERT_EQ(doc["steps"].size(), 1u);
    EXPECT_EQ(doc["steps"][0]["name"], "develop object");
}

} // namespace
