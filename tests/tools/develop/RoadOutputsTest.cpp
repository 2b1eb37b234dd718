// The road's outputs land together or not at all: a road that stops at the
// rendering (a full disk, a directory in the PNG's way) or is ended by a
// signal while it renders leaves the outputs of the road before it whole and
// nothing else in OUT; a road that completes replaces all three. The picture
// is the default JPEG.

#include "ChildProcess.h"
#include "DevelopRun.h"
#include "FileBytes.h"
#include "PictureFileReader.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using common::ScratchDirectory;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const std::map<std::string, Bytes> kEarlierOutputs = {
    {"developed.jpg", Bytes{'o', 'l', 'd', ' ', 'j', 'p', 'e', 'g'}},
    {"preview", Bytes{8, 0, 0, 0}},
    {"preview.jpg", Bytes{'o', 'l', 'd', ' ', 'j', 'p', 'g'}},
};

class RoadOutputs : public testing::Test {
protected:
    RoadOutputs() {
        DngDescription d = shotDng();
        d.width = 640;  // a picture of some 100 KB beside a preview of a few
        d.height = 480;
        d.samples = rampSamples(std::size_t{d.width} * d.height);
        raw_ = dir_.writeFile("shot.dng", writeDng(d));
        fs::create_directory(out());
        for (const auto& [name, bytes] : kEarlierOutputs) dir_.writeFile("out/" + name, bytes);
    }

    fs::path out() const { return dir_.path() / "out"; }

    std::vector<std::string> arguments() const {
        return {DEVELOP_PROGRAM, raw_.string(), "--lenses", (dir_.path() / "none.ltarchive").string(), "--out",
                out().string(), "--threads", "1"};
    }

    std::string commandLine() const {
        std::string line;
        for (const std::string& argument : arguments()) line += shellQuoted(argument) + " ";
        return line;
    }

    // Everything in OUT, hidden names included, with its bytes.
    std::map<std::string, Bytes> outContents() const {
        std::map<std::string, Bytes> contents;
        for (const auto& entry : fs::directory_iterator(out()))
            contents[entry.path().filename().string()] = entry.is_regular_file() ? readFileBytes(entry.path()) : Bytes{};
        return contents;
    }

    ScratchDirectory dir_;
    fs::path raw_;
};

TEST_F(RoadOutputs, ARoadStoppedAtTheRenderingKeepsTheEarlierOutputs) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string prefix;
        std::string message;
    } cases[] = {
        {"full disk", [] {}, "trap '' XFSZ; ulimit -f 100; ",
         "develop: rendering: cannot write " + (out() / "developed.jpg").string() + ": File too large\n"},
        {"directory at developed.jpg",
         [&] {
             fs::remove(out() / "developed.jpg");
             fs::create_directory(out() / "developed.jpg");
         },
         "", "develop: rendering: cannot write " + (out() / "developed.jpg").string() + ": it is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        std::map<std::string, Bytes> before = outContents();
        const fs::path errors = dir_.path() / "errors.txt";
        const auto result = runCommand(c.prefix + commandLine() + " 2>" + shellQuoted(errors.string()));
        const Bytes errorBytes = readFileBytes(errors);
        const std::string errorText(errorBytes.begin(), errorBytes.end());
        EXPECT_EQ(result.exitStatus, 7) << errorText;
        // Progress lines come first; the failure is the last line.
        EXPECT_TRUE(errorText.ends_with(c.message)) << errorText;
        EXPECT_EQ(outContents(), before) << "the preview of this road beside the picture of another";
    }
}

TEST_F(RoadOutputs, ACompleteRoadReplacesEveryOutputAndLeavesNothingElse) {
    const auto result = runCommand(commandLine() + " 2>/dev/null");
    ASSERT_EQ(result.exitStatus, 0) << result.standardOutput;
    const auto contents = outContents();
    ASSERT_EQ(contents.size(), 3u);
    for (const auto& [name, bytes] : kEarlierOutputs) {
        ASSERT_TRUE(contents.contains(name)) << name;
        if (name != "preview") {  // the companion may well say the same
            EXPECT_NE(contents.at(name), bytes) << name;
        }
    }
    const auto picture = tests::render::readJpegFile(out() / "developed.jpg");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(std::make_pair(picture->width, picture->height), std::make_pair(640u, 480u));
}

// The program's standard error is a pipe filled to the brim, so its first
// progress line, at the start of the rendering, waits until the signal
// comes: the signal lands while the road renders, however slow the machine.
TEST_F(RoadOutputs, ARoadEndedBySignalWhileRenderingLeavesTheEarlierOutputs) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        int output[2], errors[2];
        ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(errors, O_CLOEXEC | O_NONBLOCK), 0);
        const std::vector<char> fill(4096, '.');
        while (::write(errors[1], fill.data(), fill.size()) > 0) {
        }
        while (::write(errors[1], fill.data(), 1) > 0) {
        }
        ::fcntl(errors[1], F_SETFL, ::fcntl(errors[1], F_GETFL) & ~O_NONBLOCK);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, errors[1], STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::vector<std::string> words = arguments();
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, DEVELOP_PROGRAM, &files, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        ::close(output[1]);
        ::close(errors[1]);
        ASSERT_EQ(spawned, 0);

        // The lens step is the last report before the rendering begins.
        std::string report;
        char chunk[4096];
        ssize_t got;
        while (report.find("7. lens") == std::string::npos && (got = ::read(output[0], chunk, sizeof chunk)) > 0)
            report.append(chunk, static_cast<std::size_t>(got));
        ASSERT_NE(report.find("7. lens"), std::string::npos) << report;
        ::kill(pid, signal);
        EXPECT_EQ(waitForChild(pid), 128 + signal);
        ::close(output[0]);
        ::close(errors[0]);
        EXPECT_EQ(outContents(), kEarlierOutputs);
    }
}

} // namespace
