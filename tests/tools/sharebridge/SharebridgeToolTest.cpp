/*
 * Runs the sharebridge program through the shell, as a user would, and judges it by its exit
 * status, the text it prints and the files it leaves behind. Each test builds its inputs in a
 * scratch directory of its own, puts a command line together with program and quoted, and hands it
 * to runCommand. The redirection at the end of a command decides what is judged: "2>&1" gives both
 * streams, "2>/dev/null" standard output alone, and "2>&1 >/dev/null" standard error alone.
 */
#include <Platform/Image.h>

#include "ArgumentErrorChecks.h"
#include "FileBytes.h"
#include "ImageFiles.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using tests::helpers::expectArgumentErrorsAndHelp;
using tests::helpers::runCommand;
using tests::helpers::shellQuoted;

// The arguments reach the shell as they stand, which lets callers append redirections; a path
// among them therefore has to go through quoted first.
std::string program(const std::string& arguments) { return std::string(SHAREBRIDGE_PROGRAM) + ' ' + arguments; }

std::string quoted(const fs::path& path) { return shellQuoted(path.string()); }

// Built from the whole byte range and not from a C string, so zero bytes inside a PNG are kept and
// two results compare byte for byte.
std::string contentOf(const fs::path& file) {
    const auto bytes = tests::helpers::readFileBytes(file);
    return {bytes.begin(), bytes.end()};
}

// Bare names of the direct entries only. A directory is iterated in no particular order, so the
// names are sorted to be comparable with a fixed list.
std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The last line of `text`, without its line break.
std::string lastLine(const std::string& text) {
    // Just one trailing line break is dropped: "a\nb\n" gives "b", while "a\n\n" gives an empty
    // line.
    const std::string body = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    const auto start = body.rfind('\n');
    return start == std::string::npos ? body : body.substr(start + 1);
}

// Counts line breaks, so a last line without one is not counted: "a\nb" gives 1.
std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(SharebridgeTool, TwoImagesStackCopyAndBatchLink) {
    const common::ScratchDirectory dir;
    tests::helpers::writeJPEG(dir.path() / "a.jpg", 60, 40, {200, 80, 20});
    tests::helpers::writePNG(dir.path() / "b.png", 30, 50, {20, 80, 200});
    const auto container = dir.path() / "container";
    const auto snapshot = dir.path() / "screen.png";
    const auto result = runCommand(program("--language en --container " + quoted(container) + " --snapshot " +
                                           quoted(snapshot) + ' ' + quoted(dir.path() / "a.jpg") + ' ' +
                                           quoted(dir.path() / "b.png") + " 2>&1"));
    ASSERT_EQ(result.exitStatus, 0) << result.standardOutput;
    const std::string& out = result.standardOutput;
    // Each text is looked for on its own, so the order of the lines is not checked. A text without
    // a final line break, such as the two insets, fixes just part of its line, and those starting
    // with "]" leave open what stands before the bracket.
    for (const std::string line :
         {"title: Edit 2 Photos\n", "cancel button: Cancel\n", "import button: Batch Edit\n", "preview: 2 image views\n",
          "inset 0, corner radius 8, z-position 0,", "inset 10, corner radius 8, z-position -1,", "tap: import\n",
          "open: tovrascheme://extension?target=batch\n", "] extension\n",
          "] fun=-[ActionViewController importAction:]_block_invoke after completion. success=1\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
    for (const char* name : {"a.jpg", "b.png"}) {
        const auto copy = container / "PhotosExtension" / name;
        // The line break after the path makes the destination the end of its line, so a longer
        // name that merely begins like this one does not match.
        EXPECT_NE(out.find("-> " + copy.string() + "\n"), std::string::npos) << out;
        // file_size throws when the copy does not exist, so a missing file fails the test here as
        // well as one of another length.
        EXPECT_EQ(fs::file_size(copy), fs::file_size(dir.path() / name));
    }
    // The snapshot is read back as an image, which shows that it decodes and not just that a file
    // exists; the assertion stops the test before a null image is dereferenced.
    const auto screen = platform::Image::imageWithContentsOfFile(snapshot);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->width(), 750u);  // the 375-point screen at two pixels a point
}

// One command line is run three times against the same container, and the order matters: the
// cancelled run must come while the container does not exist yet, the first import then creates
// the copy, and the second import collides with it.
TEST(SharebridgeTool, CancelAndSecondImport) {
    const common::ScratchDirectory dir;
    tests::helpers::writePNG(dir.path() / "only.png", 10, 10, {1, 2, 3});
    const std::string base = program("--language de --container " + quoted(dir.path() / "c") + ' ' +
                                     quoted(dir.path() / "only.png"));
    auto cancel = runCommand(base + " --tap cancel");
    ASSERT_EQ(cancel.exitStatus, 0);
    EXPECT_NE(cancel.standardOutput.find("title: Foto bearbeiten\n"), std::string::npos) << cancel.standardOutput;
    EXPECT_NE(cancel.standardOutput.find("request completed: yes, returned items 0\n"), std::string::npos);
    // Cancelling must not even create the container. This has to be checked before the import
    // below, which makes it.
    EXPECT_FALSE(fs::exists(dir.path() / "c"));

    // Without --tap the program imports; this run puts only.png in place for the next one to meet.
    ASSERT_EQ(runCommand(base).exitStatus, 0);
    const auto again = runCommand(base + " 2>&1");
    EXPECT_EQ(again.exitStatus, 1) << again.standardOutput;
    EXPECT_NE(again.standardOutput.find("not copied: " + (dir.path() / "only.png").string() + " (cannot copy to " +
                                        (dir.path() / "c" / "PhotosExtension" / "only.png").string() +
                                        ": File exists)\n"),
              std::string::npos)
        << again.standardOutput;
    // The link is printed even though nothing was copied. One image leads to the editor target,
    // where two images in the test above lead to batch.
    EXPECT_NE(again.standardOutput.find("open: tovrascheme://extension?target=editor\n"), std::string::npos);
}

// One line per received file says where it was copied or why not, with
// control characters escaped; a FIFO is refused, not waited on (a hang is
// left to CTest's timeout); any legal name is copied.
TEST(SharebridgeTool, EachFileSaysWhatBecameOfIt) {
    const common::ScratchDirectory dir;
    const auto container = dir.path() / "container";
    const auto handOff = container / "PhotosExtension";
    fs::create_directories(handOff);
    // The content is deliberately no PNG, so an overwrite by the new taken.png would show in the
    // last check of this test.
    tests::helpers::writeBytes(handOff / "taken.png", "from an earlier import");
    // A file name on the usual Linux file systems holds at most 255 bytes, so these two lie on
    // either side of the limit.
    const std::string longest(255, 'n'), tooLong(256, 'n');
    // tooLong is left out because no file of that name can be created; it appears below only
    // inside a URL.
    for (const std::string& name : {std::string("a.png"), std::string("taken.png"), longest, std::string("line\nbreak.png")})
        tests::helpers::writePNG(dir.path() / name, 4, 4, {9, 9, 9});
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would wait
    // forever.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.png").c_str(), 0600), 0);
    const std::string local = "file://" + dir.path().string() + '/';

    // Pairs each argument with the full line it must produce. Files that exist are given as paths;
    // names that cannot exist on disk, one byte too long or holding a zero byte, can only come in
    // as URLs. In the expected lines a line break reads \x0A and a zero byte \x00.
    const struct {
        std::string argument;
        std::string line;
    } cases[] = {
        {quoted(dir.path() / "a.png"),
         "copied: " + (dir.path() / "a.png").string() + " -> " + (handOff / "a.png").string() + '\n'},
        {quoted(dir.path() / longest),
         "copied: " + (dir.path() / longest).string() + " -> " + (handOff / longest).string() + '\n'},
        {quoted(dir.path() / "line\nbreak.png"), "copied: " + dir.path().string() + "/line\\x0Abreak.png -> " +
                                                     handOff.string() + "/line\\x0Abreak.png\n"},
        {quoted(dir.path() / "taken.png"), "not copied: " + (dir.path() / "taken.png").string() + " (cannot copy to " +
                                               (handOff / "taken.png").string() + ": File exists)\n"},
        {quoted(dir.path() / "pipe.png"),
         "not copied: " + (dir.path() / "pipe.png").string() + " (cannot copy " + (dir.path() / "pipe.png").string() +
             ": a FIFO, not a regular file)\n"},
        {"--url " + shellQuoted(local + tooLong), "not copied: " + (dir.path() / tooLong).string() + " (cannot copy to " +
                                                      (handOff / tooLong).string() + ": File name too long)\n"},
        {"--url " + shellQuoted(local + "nul%00.png"),
         "not copied: " + dir.path().string() +
             "/nul\\x00.png (the name \"nul\\x00.png\" cannot name a file in the hand-off directory)\n"},
        {"--url https://example.com/remote.png", "not copied: https://example.com/remote.png (not a file)\n"},
    };
    // All cases go into a single run, so a refused file must not keep the ones after it from being
    // handled. Three of the eight are copied, which is enough for exit status 0.
    std::string arguments;
    for (const auto& c : cases) arguments += ' ' + c.argument;
    const auto result = runCommand(program("--container " + quoted(container) + arguments + " 2>/dev/null"));
    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;  // something was copied
    const std::string& out = result.standardOutput;
    for (const auto& c : cases) EXPECT_NE(out.find(c.line), std::string::npos) << c.line << "\nin:\n" << out;
    // Exactly one line each: nothing unescaped broke a line or hid in one.
    std::size_t reported = 0;
    // "copied: " is also the end of "not copied: ", so both outcomes are counted, and the step of
    // 8 is the length of that text. Eight cases must give 8.
    for (std::size_t at = 0; (at = out.find("copied: ", at)) != std::string::npos; at += 8) ++reported;
    EXPECT_EQ(reported, std::size(cases)) << out;
    EXPECT_EQ(out.find('\0'), std::string::npos);
    // The three copies and the earlier file, in byte order; a partial or temporary file left
    // behind by a refused one would show up here.
    EXPECT_EQ(namesIn(handOff), (std::vector<std::string>{"a.png", "line\nbreak.png", longest, "taken.png"}));
    EXPECT_EQ(contentOf(handOff / "taken.png"), "from an earlier import");
}

// An import that copies nothing at all fails and says why in one line.
TEST(SharebridgeTool, NothingCopiedFailsAndSaysWhy) {
    const common::ScratchDirectory dir;
    tests::helpers::writePNG(dir.path() / "a.png", 4, 4, {9, 9, 9});
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.png").c_str(), 0600), 0);
    const auto container = dir.path() / "container";
    fs::create_directories(container / "PhotosExtension");
    // A file of the same name already in the hand-off directory is what makes the copy of a.png
    // fail.
    tests::helpers::writeBytes(container / "PhotosExtension" / "a.png", "taken");
    // The reason depends on how many image files were received: one, several (with their number)
    // or none, as when only text is shared.
    const struct {
        std::string arguments;
        const char* why;
    } cases[] = {
        {quoted(dir.path() / "a.png"), "the image file could not be copied"},
        {quoted(dir.path() / "a.png") + ' ' + quoted(dir.path() / "pipe.png"), "none of the 2 image files could be copied"},
        {"--text hello", "no image file was received"},
    };
    for (const auto& c : cases) {
        // The order of the redirections matters: standard error is first sent to where standard
        // output goes, and only then is standard output dropped. The other way round both would be
        // lost.
        const auto result = runCommand(program("--container " + quoted(container) + ' ' + c.arguments + " 2>&1 >/dev/null"));
        EXPECT_EQ(result.exitStatus, 1) << c.arguments;
        // The last line: a FIFO's own warning comes before it.
        EXPECT_EQ(lastLine(result.standardOutput), std::string("sharebridge: nothing copied: ") + c.why) << c.arguments;
    }
}

// Bad arguments exit 2 with one line, as in the other programs; a snapshot
// over one of the inputs, whatever name leads to it, is refused with one line
// and exit 1, as every program refuses to write over its inputs. Nothing is
// written in either case.
TEST(SharebridgeTool, BadArgumentsAndSnapshotsOverInputsAreRefused) {
    const common::ScratchDirectory dir;
    tests::helpers::writePNG(dir.path() / "a.png", 4, 4, {9, 9, 9});
    const std::string original = contentOf(dir.path() / "a.png");
    // Two more names for a.png that comparing path strings would not recognise: one shares its
    // inode, the other has to be followed.
    fs::create_hard_link(dir.path() / "a.png", dir.path() / "hard.png");
    fs::create_symlink(dir.path() / "a.png", dir.path() / "soft.png");
    // A copy of the bundle, so that a failure cannot damage the build's own.
    const auto bundle = dir.path() / "bundle";
    fs::copy(SHAREBRIDGE_BUNDLE_DIR, bundle, fs::copy_options::recursive);
    const std::string interface = contentOf(bundle / "MainInterface.json");
    // Starts with a space because it is appended directly to the snapshot's path in the cases
    // below.
    const std::string inputs = " --bundle " + quoted(bundle) + ' ' + quoted(dir.path() / "a.png");

    // Status 2 marks arguments that are wrong in themselves, status 1 a snapshot that would land
    // on an input. The bundle's MainInterface.json counts as an input too, and so does an image
    // given with --memory-image.
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {"--bogus", 2},
        {"--tap sideways", 2},
        {"--bundle " + quoted(dir.path() / "missing"), 2},
        {"--url not-absolute", 2},
        {"--snapshot " + quoted(dir.path() / "a.png") + inputs, 1},
        {"--snapshot " + quoted(dir.path() / "hard.png") + inputs, 1},
        {"--snapshot " + quoted(dir.path() / "soft.png") + inputs, 1},
        {"--snapshot " + quoted(bundle / "MainInterface.json") + inputs, 1},
        {"--memory-image " + quoted(dir.path() / "a.png") + " --snapshot " + quoted(dir.path() / "soft.png") +
             " --bundle " + quoted(bundle),
         1},
    };
    for (const auto& c : cases) {
        const auto result = runCommand(program("--container " + quoted(dir.path() / "c") + ' ' + c.arguments + " 2>&1"));
        EXPECT_EQ(result.exitStatus, c.status) << c.arguments << ": " << result.standardOutput;
        // Both streams are captured together, so this also shows that nothing was printed on
        // standard output before the refusal.
        EXPECT_EQ(lineCount(result.standardOutput), 1u) << c.arguments << ": " << result.standardOutput;
        // rfind with position 0 can only match at the very start, so this tests for the prefix.
        EXPECT_EQ(result.standardOutput.rfind("sharebridge: ", 0), 0u) << result.standardOutput;
    }
    EXPECT_EQ(contentOf(dir.path() / "a.png"), original);
    EXPECT_EQ(contentOf(bundle / "MainInterface.json"), interface);
    // Replacing the link by a new file would leave a.png intact, so comparing contents alone would
    // not notice it.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "soft.png"));
    EXPECT_FALSE(fs::exists(dir.path() / "c"));
}

// A snapshot that cannot be written (a full disk: a file-size limit on the
// program; no such directory; a directory in the way) fails with the file and
// the reason, and the PNG that was there stays whole.
TEST(SharebridgeTool, AFailedSnapshotKeepsTheOldFileAndSaysWhy) {
    const common::ScratchDirectory dir;
    tests::helpers::writePNG(dir.path() / "a.png", 4, 4, {9, 9, 9});
    tests::helpers::writePNG(dir.path() / "screen.png", 8, 8, {1, 2, 3});
    const std::string older = contentOf(dir.path() / "screen.png");
    fs::create_directory(dir.path() / "folder.png");
    // A limit of 0 blocks fails at the first byte written, while 1 block lets 512 bytes through
    // and fails only if the file grows beyond that. The other two cases fail because of the path
    // itself.
    const struct {
        const char* limit;  // shell commands run first; the limit is in blocks of 512 bytes
        fs::path snapshot;
        const char* says;
    } cases[] = {
        {"ulimit -f 0;", dir.path() / "screen.png", "File too large"},
        {"ulimit -f 1;", dir.path() / "screen.png", "File too large"},
        {"", dir.path() / "no-such-dir" / "screen.png", "No such file or directory"},
        {"", dir.path() / "folder.png", "directory"},
    };
    // exec puts the program in the shell's place, with the limit and the ignored signal inherited.
    // With --tap none nothing is imported, so the snapshot is the only thing to fail, and no
    // container is needed.
    for (const auto& c : cases) {
        // An ignored SIGXFSZ stays ignored in the program, whose writes then fail with EFBIG.
        const auto result = runCommand("trap '' XFSZ; " + std::string(c.limit) + " exec " +
                                       program("--tap none --snapshot " + quoted(c.snapshot) + ' ' +
                                               quoted(dir.path() / "a.png") + " 2>&1 >/dev/null"));
        EXPECT_EQ(result.exitStatus, 1) << c.says << ": " << result.standardOutput;
        EXPECT_EQ(result.standardOutput.rfind("sharebridge: no snapshot written: ", 0), 0u) << result.standardOutput;
        EXPECT_NE(result.standardOutput.find(c.snapshot.string()), std::string::npos) << result.standardOutput;
        EXPECT_NE(result.standardOutput.find(c.says), std::string::npos) << result.standardOutput;
        EXPECT_EQ(contentOf(dir.path() / "screen.png"), older) << c.says;
        // The same three names after every case: no temporary file stays behind, and the missing
        // directory is not created.
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.png", "folder.png", "screen.png"})) << c.says;
    }
}

// The parser's refusals in one line of our own words; help on standard output.
TEST(SharebridgeTool, ArgumentErrorsSayWhatIsWrongAndHelpSucceeds) {
    // The helper gets the function program itself and builds the command lines with it. The second
    // text stops before the option names, so it fixes the plural wording but not their order.
    expectArgumentErrorsAndHelp(program, {
        {"--bogus", "sharebridge: no such option: --bogus\n"},
        {"--bogus --colour red", "sharebridge: no such options: "},
        {"--tap", "sharebridge: --tap: a value is missing\n"},
    });
}

} // namespace
