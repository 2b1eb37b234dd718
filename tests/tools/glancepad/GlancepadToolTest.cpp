#include <Platform/Image.h>

#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using tests::helpers::runCommand;
using tests::helpers::shellQuoted;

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
    for (const char* arguments : {"--tap 42", "--tap x,1", "--tap 1,2,3", "--scale 5", "--bogus"}) {
        const auto result = runCommand(program(arguments) + " 2>&1");
        EXPECT_EQ(result.exitStatus, 2) << arguments;
        EXPECT_EQ(std::count(result.standardOutput.begin(), result.standardOutput.end(), '\n'), 1)
            << arguments << ": " << result.standardOutput;
    }
}

} // namespace
