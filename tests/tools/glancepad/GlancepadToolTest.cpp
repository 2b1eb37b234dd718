#include <Platform/Image.h>

#include "ArgumentErrorChecks.h"
#include "FileBytes.h"
#include "ImageFiles.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tests::helpers::expectArgumentErrorsAndHelp;
using tests::helpers::runCommand;
using tests::helpers::shellQuoted;

std::string contentOf(const fs::path& file) {
    const auto bytes = tests::helpers::readFileBytes(file);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string program(const std::string& arguments) {
    return std::string(GLANCEPAD_PROGRAM) + ' ' + arguments;
}

void expectLines(const std::string& out, std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
}

TEST(GlancepadTool, PrintsConfigurationAndTimeline) {
    const auto english = runCommand(program("--language en"));
    ASSERT_EQ(english.exitStatus, 0);
    expectLines(english.standardOutput,
                {"widget: Glancepad\n", "  display name: Tovra Shortcuts\n",
                 "  description: Edit a photo or open the camera in one tap.\n",
                 "  family: systemSmall (170 x 170 points, content margins 16)\n",
                 "timeline: 1 entry, reload policy never\n", "  entry 1: 20"});
    EXPECT_EQ(english.standardOutput.find("family: systemMedium"), std::string::npos);

    const auto german = runCommand(program("--language de"));
    expectLines(german.standardOutput, {"  display name: Tovra-Kurzbefehle\n"});

    const auto json = nlohmann::json::parse(runCommand(program("--language en --json")).standardOutput);
    EXPECT_EQ(json["kind"], "Glancepad");
    EXPECT_EQ(json["supportedFamilies"].size(), 1u);
    EXPECT_EQ(json["supportedFamilies"][0]["name"], "systemSmall");
    EXPECT_EQ(json["timeline"]["entries"].size(), 1u);
    EXPECT_EQ(json["timeline"]["policy"], "never");
}

TEST(GlancepadTool, SnapshotShowsBothRowsOnWhite) {
    const common::ScratchDirectory dir;
    const auto file = dir.path() / "widget.png";
    const auto result = runCommand(program("--snapshot " + shellQuoted(file.string()) + " --scale 2"));
    ASSERT_EQ(result.exitStatus, 0) << result.standardOutput;
    expectLines(result.standardOutput, {"(340 x 340 pixels)\n"});
    const auto image = platform::Image::imageWithContentsOfFile(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 340u);
    EXPECT_EQ(image->height(), 340u);
    auto red = [&](std::uint32_t x, std::uint32_t y) { return image->rgba()[(std::size_t{y} * 340 + x) * 4]; };
    EXPECT_EQ(red(2, 2), 255);
    EXPECT_EQ(red(337, 337), 255);
    EXPECT_EQ(red(40, 52), 239);  // the top tile's grey
    EXPECT_EQ(red(40, 200), 239); // the bottom tile's grey
    // Some dark title ink to the right of each tile.
    for (std::uint32_t top : {44u, 192u}) {
        int ink = 0;
        for (std::uint32_t y = top; y < top + 104; ++y)
            for (std::uint32_t x = 160; x < 300; ++x) ink += red(x, y) < 64;
        EXPECT_GT(ink, 100) << top;
    }
}

TEST(GlancepadTool, TapsPrintTheLinkOrNone) {
    const auto result = runCommand(program("--tap 42,48 --tap 85,85 --tap 42,122"));
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "tap 42,48: opens tovrascheme://openEditor?target=editor\n"
                                     "tap 85,85: no link\n"
                                     "tap 42,122: opens tovrascheme://openCamera?target=camera\n");
}

TEST(GlancepadTool, MalformedOptionsFailWithOneLine) {
    // A control character in an argument is shown escaped, never breaking the line.
    for (const char* arguments : {"--tap 42", "--tap x,1", "--tap 1,2,3", "--scale 5", "--bogus", "--tap '1\n,2'",
                                  "--bundle /no/such/bundle"}) {
        const auto result = runCommand(program(arguments) + " 2>&1");
        EXPECT_EQ(result.exitStatus, 2) << arguments;
        EXPECT_EQ(std::count(result.standardOutput.begin(), result.standardOutput.end(), '\n'), 1)
            << arguments << ": " << result.standardOutput;
    }
}

// A snapshot that cannot be written (a full disk: a file-size limit on the
// program; no such directory; a directory in the way) fails with the file and
// the reason, and the PNG that was there stays whole.
TEST(GlancepadTool, AFailedSnapshotKeepsTheOldFileAndSaysWhy) {
    const common::ScratchDirectory dir;
    tests::helpers::writePNG(dir.path() / "widget.png", 8, 8, {1, 2, 3});
    const std::string older = contentOf(dir.path() / "widget.png");
    fs::create_directory(dir.path() / "folder.png");
    const struct {
        const char* limit;  // shell commands run first; the limit is in blocks of 512 bytes
        fs::path snapshot;
        const char* says;
    } cases[] = {
        {"ulimit -f 0;", dir.path() / "widget.png", "File too large"},
        {"ulimit -f 1;", dir.path() / "widget.png", "File too large"},
        {"", dir.path() / "no-such-dir" / "widget.png", "No such file or directory"},
        {"", dir.path() / "folder.png", "directory"},
    };
    for (const auto& c : cases) {
        // An ignored SIGXFSZ stays ignored in the program, whose writes then fail with EFBIG.
        const auto result = runCommand("trap '' XFSZ; " + std::string(c.limit) + " exec " +
                                       program("--snapshot " + shellQuoted(c.snapshot.string()) + " 2>&1 >/dev/null"));
        EXPECT_EQ(result.exitStatus, 1) << c.says << ": " << result.standardOutput;
        EXPECT_EQ(result.standardOutput.rfind("glancepad: no snapshot written: ", 0), 0u) << result.standardOutput;
        EXPECT_NE(result.standardOutput.find(c.snapshot.string()), std::string::npos) << result.standardOutput;
        EXPECT_NE(result.standardOutput.find(c.says), std::string::npos) << result.standardOutput;
        EXPECT_EQ(contentOf(dir.path() / "widget.png"), older) << c.says;
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"folder.png", "widget.png"})) << c.says;
    }
}

// The snapshot never replaces a file the widget reads, whatever name leads
// to it: one line, exit 1 (as every program refuses to write over its
// inputs), the file untouched.
TEST(GlancepadTool, SnapshotOverTheBundleIsRefused) {
    const common::ScratchDirectory dir;
    const auto bundle = dir.path() / "bundle";  // a copy, so that a failure cannot damage the build's own
    fs::copy(GLANCEPAD_BUNDLE_DIR, bundle, fs::copy_options::recursive);
    const auto icon = bundle / "Assets" / "home.editor@2x.png";
    const std::string original = contentOf(icon);
    fs::create_symlink(icon, dir.path() / "link.png");
    fs::create_hard_link(bundle / "en.lproj" / "Localizable.strings", dir.path() / "strings.png");
    for (const fs::path& snapshot : {icon, dir.path() / "link.png", dir.path() / "strings.png"}) {
        const auto result = runCommand(program("--bundle " + shellQuoted(bundle.string()) + " --snapshot " +
                                               shellQuoted(snapshot.string()) + " 2>&1"));
        EXPECT_EQ(result.exitStatus, 1) << snapshot << ": " << result.standardOutput;
        EXPECT_EQ(std::count(result.standardOutput.begin(), result.standardOutput.end(), '\n'), 1)
            << result.standardOutput;
    }
    EXPECT_EQ(contentOf(icon), original);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.png"));
    EXPECT_EQ(fs::hard_link_count(dir.path() / "strings.png"), 2u);
}

// The parser's refusals in one line of our own words; help on standard output.
TEST(GlancepadTool, ArgumentErrorsSayWhatIsWrongAndHelpSucceeds) {
    expectArgumentErrorsAndHelp(program, {
        {"--bogus", "glancepad: no such option: --bogus\n"},
        {"extra", "glancepad: one argument too many: extra\n"},
    });
}

} // namespace
