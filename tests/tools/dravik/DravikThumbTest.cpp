// `dravik thumb` on DNG files of our own, run as a user would run it.

#include "DngFixtures.h"
#include "FileBytes.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace tests::helpers;
using common::ScratchDirectory;
namespace fs = std::filesystem;

struct ThumbRun {
    int exitStatus;
    std::string output;
    std::string errors;
};

// Runs `dravik thumb ARGUMENTS` after `prefix` (shell commands that limit
// the run, or a command that runs it).
ThumbRun runThumb(const ScratchDirectory& dir, const std::string& arguments, const std::string& prefix = "") {
    // The name is taken in every directory passed here: each run truncates it, and it shows up
    // when a test lists the directory.
    const fs::path errors = dir.path() / "stderr.txt";
    // The prefix is pasted in front of the program as it stands, so it must end in a space or a
    // separator. The redirection belongs to the last command only, which is the program.
    const auto result = runCommand(prefix + shellQuoted(DRAVIK_CLI_PROGRAM) + " thumb " + arguments + " 2>" +
                                   shellQuoted(errors.string()));
    const auto errorBytes = tests::helpers::readFileBytes(errors);
    return {result.exitStatus, result.standardOutput, std::string(errorBytes.begin(), errorBytes.end())};
}

// bayerDng() alone serves as the file without a preview in the failure tests; this adds one.
DngDescription withPreview(JpegPreview preview) {
    DngDescription d = bayerDng();
    d.preview = preview;
    return d;
}

TEST(DravikThumb, ReportsTheKindSizeAndOrientationOfWhatItWrote) {
    const ScratchDirectory dir;
    const fs::path jpegRaw = dir.writeFile("jpeg.dng", writeDng(withPreview({64, 48, true, false})));
    const fs::path bitmapRaw = dir.writeFile("bitmap.dng", writeDng(withPreview({40, 30, false, true})));
    // Each row writes to its own name, so a companion left by one run cannot satisfy the check of
    // another.
    const struct {
        fs::path raw;
        std::string out, flags, kind;
        bool companion;
    } cases[] = {
        {jpegRaw, "a.jpg", "", "JPEG", true},
        {bitmapRaw, "b.ppm", "", "PPM bitmap", true},
        {jpegRaw, "c.jpg", "--no-companion", "JPEG", false},
        {jpegRaw, "d.jpg", "--unpack", "JPEG", true},
    };
    for (const auto& c : cases) {
        const fs::path out = dir.path() / c.out;
        const ThumbRun run =
            runThumb(dir, c.flags + " --json " + shellQuoted(c.raw.string()) + " " + shellQuoted(out.string()));
        // Fatal, because the lines below parse the output and ask for the size of a file that
        // exists only after success.
        ASSERT_EQ(run.exitStatus, 0) << c.out << ": " << run.errors;
        const auto j = nlohmann::json::parse(run.output);
        EXPECT_EQ(j["kind"], c.kind) << c.out;
        EXPECT_EQ(j["bytes"], fs::file_size(out)) << c.out;
        // The companion sits beside the preview under the same name without its extension: a.jpg
        // goes with a.
        EXPECT_EQ(fs::exists(out.parent_path() / out.stem()), c.companion) << c.out;
        // The orientation is reported exactly when a companion is expected, and is null otherwise.
        EXPECT_EQ(j["orientation"].is_null(), !c.companion) << c.out;
    }
}

// Each failure says its own cause and names the file, in one line.
TEST(DravikThumb, FailuresSayTheirCause) {
    const ScratchDirectory dir;
    const fs::path plain = dir.writeFile("plain.dng", writeDng(bayerDng()));
    const fs::path text = dir.writeFile("notes.txt", std::vector<std::uint8_t>{'h', 'i', '\n'});
    const fs::path withJpeg = dir.writeFile("jpeg.dng", writeDng(withPreview({})));
    fs::create_directory(dir.path() / "folder.jpg");
    // Each link names the other, relative to the directory, so opening either one fails with
    // ELOOP.
    fs::create_symlink("loop-b.dng", dir.path() / "loop-a.dng");
    fs::create_symlink("loop-a.dng", dir.path() / "loop-b.dng");
    const std::string out = (dir.path() / "out.jpg").string();
    // The parent directory is absent, so the error has to name the output path, not the raw file,
    // which is fine in those rows.
    const std::string missingOut = (dir.path() / "missing/out.jpg").string();
    const struct {
        std::string flags, raw, out, expectedWords;
    } cases[] = {
        {"", plain.string(), out, "has no preview the decoder can unpack"},
        {"--no-companion", plain.string(), out, "has no preview the decoder can unpack"},
        {"", text.string(), out, "not a raw file the decoder can open"},
        {"--no-companion", text.string(), out, "not a raw file the decoder can open"},
        {"", (dir.path() / "missing.dng").string(), out, "no such file"},
        {"", dir.path().string(), out, "is a directory"},
        {"", (dir.path() / "loop-a.dng").string(), out, "Too many levels of symbolic links"},
        {"", withJpeg.string(), missingOut, missingOut + ": No such file or directory"},
        {"--no-companion", withJpeg.string(), missingOut, missingOut + ": No such file or directory"},
        {"", withJpeg.string(), (dir.path() / "folder.jpg").string(), "folder.jpg: it is a directory"},
        {"", withJpeg.string(), "/dev/null", "/dev/null: it is a character device"},
    };
    for (const auto& c : cases) {
        const ThumbRun run = runThumb(dir, c.flags + " " + shellQuoted(c.raw) + " " + shellQuoted(c.out));
        SCOPED_TRACE(c.flags + " " + c.raw + " " + c.out);
        EXPECT_EQ(run.exitStatus, 1);
        // rfind with position 0 can match only at the start, so this tests the prefix without
        // scanning the rest.
        EXPECT_EQ(run.errors.rfind("dravik thumb: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.expectedWords), std::string::npos) << run.errors;
        // One newline means one line: the decoder's own messages must not leak in beside the
        // program's.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(run.output, "");
    }
    // Checked once after all rows, since most of them share this output name: no failed run may
    // leave a preview or its companion behind.
    EXPECT_FALSE(fs::exists(dir.path() / "out.jpg"));
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder.jpg"));
}

// The raw file given again as the preview, by any name: refused before
// anything is written, with and without the companion.
TEST(DravikThumb, NeverWritesOverItsInput) {
    const ScratchDirectory dir;
    const fs::path raw = dir.writeFile("shot.dng", writeDng(withPreview({})));
    const auto original = readFileBytes(raw);
    // A hard link is a second name for the same inode and the symbolic link leads to it by another
    // path, so comparing path strings would miss both.
    fs::create_hard_link(raw, dir.path() / "hard.jpg");
    fs::create_symlink("shot.dng", dir.path() / "soft.jpg");
    for (const std::string flags : {"", "--no-companion"}) {
        for (const char* out : {"shot.dng", "hard.jpg", "soft.jpg", "./sub/../shot.dng"}) {
            // The path "./sub/../shot.dng" resolves only while sub exists; otherwise it would fail
            // as a missing path and not as the input. Repeating the call on an existing directory
            // is no error.
            fs::create_directories(dir.path() / "sub");
            const ThumbRun run = runThumb(dir, flags + " " + shellQuoted(raw.string()) + " " +
                                                   shellQuoted((dir.path() / out).string()));
            SCOPED_TRACE(flags + " " + out);
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_NE(run.errors.find("is the same file as the input " + raw.string()), std::string::npos) << run.errors;
            EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
            // Compared after every run, so the failure is reported with the name that caused it.
            EXPECT_EQ(readFileBytes(raw), original);
        }
    }
    // The link itself must survive too: renaming a new file onto it would keep the raw file whole
    // but replace the link.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "soft.jpg"));
    // The companion for shot.dng would have been called shot.
    EXPECT_FALSE(fs::exists(dir.path() / "shot"));
}

// A FIFO as the raw file or as the preview is refused at once: neither the
// program nor the decoder opens it and waits for a writer or a reader.
TEST(DravikThumb, FifosAreRefusedWithoutWaiting) {
    const ScratchDirectory dir;
    const fs::path raw = dir.writeFile("shot.dng", writeDng(withPreview({})));
    // Nothing ever opens the other end of these pipes, so a plain blocking open would wait
    // forever.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.dng").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.jpg").c_str(), 0600), 0);
    const std::string pipeRaw = shellQuoted((dir.path() / "pipe.dng").string());
    const std::string pipeOut = shellQuoted((dir.path() / "pipe.jpg").string());
    const std::string out = shellQuoted((dir.path() / "out.jpg").string());
    const struct {
        std::string arguments, words;
    } cases[] = {
        {pipeRaw + " " + out, "pipe.dng: not a regular file"},
        {"--no-companion " + pipeRaw + " " + out, "pipe.dng: not a regular file"},
        {shellQuoted(raw.string()) + " " + pipeOut, "pipe.jpg: it is a FIFO"},
        {"--no-companion " + shellQuoted(raw.string()) + " " + pipeOut, "pipe.jpg: it is a FIFO"},
    };
    for (const auto& c : cases) {
        // A blocked run is ended by the deadline and fails here.
        const ThumbRun run = runThumb(dir, c.arguments, "timeout 60 ");
        // timeout exits with 124 when it has to stop the program, so a hang cannot pass for the
        // expected status 1.
        EXPECT_EQ(run.exitStatus, 1) << c.arguments << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.words), std::string::npos) << run.errors;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "out.jpg"));
}

// The companion replaces only a free name or an earlier companion; anything
// else there is kept and the run says so, the preview being written all
// the same.
TEST(DravikThumb, ACompanionInTheWayOfAnotherFileIsSkippedAndSaidSo) {
    const ScratchDirectory dir;
    const fs::path raw = dir.writeFile("shot.dng", writeDng(withPreview({64, 48, true, false})));
    // The length matters: the reason checked below must mention 5000 bytes.
    const std::vector<std::uint8_t> unrelated(5000, 0x42);
    // Occupies the name that the companion of x.jpg would take.
    const fs::path occupied = dir.writeFile("x", unrelated);
    const ThumbRun run =
        runThumb(dir, "--json " + shellQuoted(raw.string()) + " " + shellQuoted((dir.path() / "x.jpg").string()));
    // A skipped companion does not make the run fail; it is told on standard error and again in
    // the JSON.
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(readFileBytes(occupied), unrelated);
    // The JPEG written must equal, byte for byte, the one that was embedded for the same
    // description.
    EXPECT_EQ(readFileBytes(dir.path() / "x.jpg"), previewJpeg({64, 48, true, false}));
    EXPECT_NE(run.errors.find("companion was not written: " + occupied.string()), std::string::npos) << run.errors;
    const auto j = nlohmann::json::parse(run.output);
    EXPECT_FALSE(j["companion"]["written"].get<bool>());
    EXPECT_NE(j["companion"]["reason"].get<std::string>().find("5000 bytes"), std::string::npos) << j.dump();
    // Without a written companion there is no orientation to report, just as with --no-companion.
    EXPECT_TRUE(j["orientation"].is_null());

    // An earlier companion is replaced as before.
    const fs::path earlier = dir.writeFile("y", std::vector<std::uint8_t>{3, 0, 0, 0});
    const ThumbRun again =
        runThumb(dir, "--json " + shellQuoted(raw.string()) + " " + shellQuoted((dir.path() / "y.jpg").string()));
    ASSERT_EQ(again.exitStatus, 0) << again.errors;
    EXPECT_EQ(again.errors, "");
    // The earlier companion began with 3, so the zeros show that it was really rewritten and not
    // merely left in place.
    EXPECT_EQ(readFileBytes(earlier), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(nlohmann::json::parse(again.output)["companion"]["written"].get<bool>());
}

// A full disk (a file size limit on the run) is reported as the file
// system's failure, not as a missing preview, and leaves both old files.
TEST(DravikThumb, AFullDiskIsSaidSoAndKeepsTheOldFiles) {
    const ScratchDirectory dir;
    const fs::path raw = dir.writeFile("shot.dng", writeDng(withPreview({64, 48, true, false})));
    // The limit of one block is 512 bytes here, so a smaller preview would fit and the run would
    // succeed.
    ASSERT_GT(previewJpeg({64, 48, true, false}).size(), 512u) << "the limit below must stop the preview";
    const fs::path oldPreview = dir.writeFile("x.jpg", std::vector<std::uint8_t>{'o', 'l', 'd'});
    const fs::path oldCompanion = dir.writeFile("x", std::vector<std::uint8_t>{1, 0, 0, 0});
    for (const std::string flags : {"", "--no-companion"}) {
        // Going over the limit normally kills the process with SIGXFSZ. An ignored signal stays
        // ignored in the program the shell starts, so the write fails with EFBIG instead and the
        // program can report it. The limit holds for stderr.txt as well, so the message must be
        // short.
        const ThumbRun run = runThumb(dir, flags + " " + shellQuoted(raw.string()) + " " + shellQuoted(oldPreview.string()),
                                      "trap '' XFSZ; ulimit -f 1; ");
        SCOPED_TRACE(flags);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.errors.find(oldPreview.string() + ": File too large"), std::string::npos) << run.errors;
        EXPECT_EQ(readFileBytes(oldPreview), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(readFileBytes(oldCompanion), (std::vector<std::uint8_t>{1, 0, 0, 0}));
        // The full listing also shows that no temporary or half-written file stays behind;
        // stderr.txt comes from runThumb.
        EXPECT_EQ(dir.fileNames(), (std::vector<std::string>{"shot.dng", "stderr.txt", "x", "x.jpg"}));
    }
}

} // namespace
