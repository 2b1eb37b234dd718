#include <Platform/Image.h>

#include "ImageFiles.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

namespace {

using tests::helpers::runCommand;
using tests::helpers::shellQuoted;

TEST(SharebridgeTool, TwoImagesStackCopyAndBatchLink) {
    const common::ScratchDirectory dir;
    tests::helpers::writeJPEG(dir.path() / "a.jpg", 60, 40, {200, 80, 20});
    tests::helpers::writePNG(dir.path() / "b.png", 30, 50, {20, 80, 200});
    const auto container = dir.path() / "container";
    const auto snapshot = dir.path() / "screen.png";
    const auto result = runCommand(std::string(SHAREBRIDGE_PROGRAM) + " --language en --container " +
                                   shellQuoted(container.string()) + " --snapshot " + shellQuoted(snapshot.string()) +
                                   ' ' + shellQuoted((dir.path() / "a.jpg").string()) + ' ' +
                                   shellQuoted((dir.path() / "b.png").string()) + " 2>&1");
    ASSERT_EQ(result.exitStatus, 0) << result.standardOutput;
    const std::string& out = result.standardOutput;
    for (const std::string line :
         {"title: Edit 2 Photos\n", "cancel button: Cancel\n", "import button: Batch Edit\n", "preview: 2 image views\n",
          "inset 0, corner radius 8, z-position 0,", "inset 10, corner radius 8, z-position -1,", "tap: import\n",
          "open: tovrascheme://extension?target=batch\n", "] extension\n",
          "] fun=-[ActionViewController importAction:]_block_invoke after completion. success=1\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
    for (const char* name : {"a.jpg", "b.png"}) {
        const auto copy = container / "PhotosExtension" / name;
        EXPECT_NE(out.find("-> " + copy.string() + "\n"), std::string::npos) << out;
        EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(dir.path() / name));
    }
    const auto screen = platform::Image::imageWithContentsOfFile(snapshot);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->width(), 750u);  // the 375-point screen at two pixels a point
}

TEST(SharebridgeTool, CancelAndSecondImport) {
    const common::ScratchDirectory dir;
    tests::helpers::writePNG(dir.path() / "only.png", 10, 10, {1, 2, 3});
    const std::string base = std::string(SHAREBRIDGE_PROGRAM) + " --language de --container " +
                             shellQuoted((dir.path() / "c").string()) + ' ' + shellQuoted((dir.path() / "only.png").string());
    auto cancel = runCommand(base + " --tap cancel");
    ASSERT_EQ(cancel.exitStatus, 0);
    EXPECT_NE(cancel.standardOutput.find("title: Foto bearbeiten\n"), std::string::npos) << cancel.standardOutput;
    EXPECT_NE(cancel.standardOutput.find("request completed: yes, returned items 0\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "c"));

    ASSERT_EQ(runCommand(base).exitStatus, 0);
    const auto again = runCommand(base);
    EXPECT_NE(again.standardOutput.find("not copied: " + (dir.path() / "only.png").string() + "\n"), std::string::npos)
        << again.standardOutput;
    EXPECT_NE(again.standardOutput.find("open: tovrascheme://extension?target=editor\n"), std::string::npos);

    EXPECT_NE(runCommand(base + " --tap sideways 2>/dev/null").exitStatus, 0);
}

} // namespace
