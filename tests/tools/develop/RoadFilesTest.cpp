// What the road does with the files around it: it never writes over one of
// its inputs, never waits on an input that is no regular file, tells a raw
// file without a preview from a preview it could not write, leaves a file in
// the companion's way alone, and prints names as text a terminal shows.

#include "DevelopRun.h"
#include "FileBytes.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using common::ScratchDirectory;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class RoadFiles : public testing::Test {
protected:
    RoadFiles() {
        writeLensArchive(archive());
        fs::create_directory(out());
    }

    fs::path archive() const { return dir_.path() / "lenses.ltarchive"; }
    fs::path companion() const { return dir_.path() / "lenses.ltarchive.context"; }
    fs::path out() const { return dir_.path() / "out"; }

    DevelopRun develop(const fs::path& raw, const std::string& more = "", const std::string& prefix = "") const {
        const std::string arguments = shellQuoted(raw.string()) + " --lenses " + shellQuoted(archive().string()) +
                                      " --out " + shellQuoted(out().string()) + " " + more;
        if (prefix.empty()) return runDevelop(dir_.path(), arguments);
        // A limited run: the same command after shell commands of its own.
        const fs::path errors = dir_.path() / "develop-stderr.txt";
        const auto result = runCommand(prefix + shellQuoted(DEVELOP_PROGRAM) + " " + arguments + " 2>" +
                                       shellQuoted(errors.string()));
        const Bytes errorBytes = readFileBytes(errors);
        return {result.exitStatus, result.standardOutput, std::string(errorBytes.begin(), errorBytes.end())};
    }

    ScratchDirectory dir_;
};

// The raw file, the lens archive or its companion standing at one of the
// road's outputs, under that name or through a link: refused before any step,
// nothing written.
TEST_F(RoadFiles, NeverWritesOverItsOwnInputs) {
    const Bytes shot = writeDng(shotDng());
    struct Case {
        const char* name;
        std::function<fs::path()> place;  // puts the input in place, returns the raw path to give
        std::string clashingOutput;
    };
    const Case cases[] = {
        {"raw at preview.jpg", [&] { return dir_.writeFile("out/preview.jpg", shot); }, "preview.jpg"},
        {"raw at the companion's name", [&] { return dir_.writeFile("out/preview", shot); }, "preview"},
        {"raw at developed.png", [&] { return dir_.writeFile("out/developed.png", shot); }, "developed.png"},
        // Every format's name is kept clear, whichever the road writes.
        {"raw at developed.jpg", [&] { return dir_.writeFile("out/developed.jpg", shot); }, "developed.jpg"},
        {"raw linked from developed.tif",
         [&] {
             const fs::path raw = dir_.writeFile("shot.dng", shot);
             fs::create_symlink(raw, out() / "developed.tif");
             return raw;
         },
         "developed.tif"},
        {"raw linked from developed.png",
         [&] {
             const fs::path raw = dir_.writeFile("shot.dng", shot);
             fs::create_symlink(raw, out() / "developed.png");
             return raw;
         },
         "developed.png"},
        {"raw hard-linked at preview.jpg",
         [&] {
             const fs::path raw = dir_.writeFile("shot.dng", shot);
             fs::create_hard_link(raw, out() / "preview.jpg");
             return raw;
         },
         "preview.jpg"},
        {"lens archive at developed.png",
         [&] {
             fs::copy_file(archive(), out() / "developed.png");
             fs::remove(archive());
             fs::create_symlink(out() / "developed.png", archive());
             return dir_.writeFile("shot.dng", shot);
         },
         "developed.png"},
        // The archive's companion is read with it: an input like the archive.
        {"archive's companion linked from developed.png",
         [&] {
             fs::create_symlink(companion(), out() / "developed.png");
             return dir_.writeFile("shot.dng", shot);
         },
         "developed.png"},
        {"archive's companion linked from preview.jpg",
         [&] {
             fs::create_symlink(companion(), out() / "preview.jpg");
             return dir_.writeFile("shot.dng", shot);
         },
         "preview.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out());
        fs::create_directory(out());
        fs::remove(dir_.path() / "shot.dng");
        if (fs::is_symlink(archive())) {
            fs::remove(archive());
            writeLensArchive(archive());
        }
        if (!fs::exists(companion())) dir_.writeFile("lenses.ltarchive.context", Bytes{'c', 't', 'x'});
        const Bytes companionBefore = readFileBytes(companion());
        const Bytes archiveBefore = readFileBytes(archive());
        const fs::path raw = c.place();
        std::vector<Bytes> before;
        for (const auto& entry : fs::directory_iterator(out())) before.push_back(readFileBytes(entry.path()));

        const DevelopRun run = develop(raw, "--json");
        EXPECT_EQ(run.exitStatus, 5) << run.errors;
        EXPECT_EQ(run.errors.rfind("develop: output: " + (out() / c.clashingOutput).string() + " is the same file as the input", 0),
                  0u)
            << run.errors;
        EXPECT_EQ(lineCount(run.errors), 1u) << run.errors;
        EXPECT_EQ(run.document()["failure"]["exitStatus"], 5);
        EXPECT_TRUE(run.document()["steps"].empty());
        std::vector<Bytes> after;
        for (const auto& entry : fs::directory_iterator(out())) after.push_back(readFileBytes(entry.path()));
        EXPECT_EQ(after, before);
        EXPECT_EQ(readFileBytes(archive()), archiveBefore);
        EXPECT_EQ(readFileBytes(companion()), companionBefore);
    }
}

TEST_F(RoadFiles, InputsThatAreNoRegularFilesAreRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((dir_.path() / "pipe.dng").c_str(), 0600), 0);
    fs::create_symlink("loop-b.dng", dir_.path() / "loop-a.dng");
    fs::create_symlink("loop-a.dng", dir_.path() / "loop-b.dng");
    const struct {
        fs::path raw;
        std::string reason;
    } cases[] = {
        {dir_.path() / "pipe.dng", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {dir_.path(), "not a regular file (a directory)"},
        {dir_.path() / "loop-a.dng", "Too many levels of symbolic links"},
        {dir_.path() / "missing.dng", "no such file"},
    };
    for (const auto& c : cases) {
        // A run that blocks is ended by the deadline and fails here.
        const DevelopRun run = develop(c.raw, "", "timeout 60 ");
        EXPECT_EQ(run.exitStatus, 3) << c.raw << ": " << run.errors;
        EXPECT_EQ(run.errors, "develop: setup: " + c.raw.string() + ": " + c.reason + "\n");
    }
    EXPECT_TRUE(fs::is_empty(out()));
}

// Step 6: a raw file without a preview is no failure; a preview that cannot
// be written is one, with the file system's reason, and leaves the old
// preview and companion as they were.
TEST_F(RoadFiles, APreviewThatCannotBeWrittenIsNotAMissingPreview) {
    DngDescription withoutPreview = shotDng();
    withoutPreview.preview.reset();
    const fs::path plain = dir_.writeFile("plain.dng", writeDng(withoutPreview));
    const DevelopRun none = develop(plain, "--json");
    ASSERT_EQ(none.exitStatus, 0) << none.errors;
    EXPECT_FALSE(stepNamed(none.document(), "preview")["written"].get<bool>());
    EXPECT_NE(stepNamed(none.document(), "preview")["note"].get<std::string>().find("no preview"), std::string::npos);

    const fs::path shot = dir_.writeFile("shot.dng", writeDng(shotDng()));
    const Bytes oldPreview{'o', 'l', 'd'};
    const Bytes oldCompanion{8, 0, 0, 0};
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string prefix;
        std::string words;
    } cases[] = {
        {"full disk", [] {}, "trap '' XFSZ; ulimit -f 1; ", "preview.jpg: File too large"},
        {"directory at preview.jpg",
         [&] {
             fs::remove(out() / "preview.jpg");
             fs::create_directory(out() / "preview.jpg");
         },
         "", "preview.jpg: it is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out());
        fs::create_directory(out());
        dir_.writeFile("out/preview.jpg", oldPreview);
        dir_.writeFile("out/preview", oldCompanion);
        c.prepare();
        const DevelopRun run = develop(shot, "", c.prefix);
        EXPECT_EQ(run.exitStatus, 5) << run.errors;
        EXPECT_EQ(run.errors.rfind("develop: preview: cannot write " + (out() / "preview.jpg").string(), 0), 0u)
            << run.errors;
        EXPECT_NE(run.errors.find(c.words), std::string::npos) << run.errors;
        EXPECT_EQ(lineCount(run.errors), 1u) << run.errors;
        EXPECT_EQ(run.output.find("has no preview"), std::string::npos) << run.output;
        if (fs::is_regular_file(out() / "preview.jpg")) {
            EXPECT_EQ(readFileBytes(out() / "preview.jpg"), oldPreview);
        }
        EXPECT_EQ(readFileBytes(out() / "preview"), oldCompanion);
        EXPECT_FALSE(fs::exists(out() / "developed.jpg"));
    }
}

TEST_F(RoadFiles, AFileInTheCompanionsWayIsLeftAloneAndSaidSo) {
    const fs::path shot = dir_.writeFile("shot.dng", writeDng(shotDng()));
    const Bytes notes(3000, 'n');
    dir_.writeFile("out/preview", notes);
    const DevelopRun run = develop(shot, "--json");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const auto preview = stepNamed(run.document(), "preview");
    EXPECT_TRUE(preview["written"].get<bool>());
    EXPECT_EQ(preview["companion"]["path"], (out() / "preview").string());
    EXPECT_NE(preview["companion"]["skipped"].get<std::string>().find("3000 bytes"), std::string::npos) << preview;
    EXPECT_FALSE(preview["companion"].contains("orientation"));
    EXPECT_EQ(readFileBytes(out() / "preview"), notes);
}

// Control characters in a name reach the terminal escaped and the JSON
// document as the name itself; a name that is not UTF-8 does not stop the
// document.
TEST_F(RoadFiles, NamesArePrintedAsTextATerminalShows) {
    const Bytes shot = writeDng(shotDng());
    const std::string controlName = std::string("shot\x1b[31m\nred") + ".dng";
    const fs::path control = dir_.writeFile(controlName, shot);
    const DevelopRun text = develop(control);
    ASSERT_EQ(text.exitStatus, 0) << text.errors;
    EXPECT_EQ(text.output.find('\x1b'), std::string::npos);
    EXPECT_NE(text.output.find("raw: " + dir_.path().string() + "/shot\\x1B[31m\\x0Ared.dng\n"), std::string::npos)
        << text.output;
    const DevelopRun json = develop(control, "--json");
    ASSERT_EQ(json.exitStatus, 0) << json.errors;
    EXPECT_EQ(json.document()["raw"], control.string());

    const fs::path latin1 = dir_.writeFile(std::string("caf\xE9.dng"), shot);
    const DevelopRun latin1Json = develop(latin1, "--json");
    ASSERT_EQ(latin1Json.exitStatus, 0) << latin1Json.errors;
    EXPECT_TRUE(latin1Json.document()["complete"].get<bool>());

    // A failure message escapes the name too.
    const DevelopRun missing = develop(dir_.path() / "gone\x07.dng");
    EXPECT_EQ(missing.exitStatus, 3);
    EXPECT_NE(missing.errors.find("gone\\x07.dng: no such file"), std::string::npos) << missing.errors;
    EXPECT_EQ(missing.errors.find('\x07'), std::string::npos);
}

} // namespace
