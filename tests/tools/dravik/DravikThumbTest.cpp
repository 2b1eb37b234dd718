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

namespace {

using namespace tests::helpers;
using common::ScratchDirectory;
namespace fs = std::filesystem;

struct ThumbRun {
    int exitStatus;
    std::string output;
    std::string errors;
};

ThumbRun runThumb(const ScratchDirectory& dir, const std::string& arguments) {
    const fs::path errors = dir.path() / "stderr.txt";
    const auto result =
        runCommand(shellQuoted(DRAVIK_CLI_PROGRAM) + " thumb " + arguments + " 2>" + shellQuoted(errors.string()));
    const auto errorBytes = tests::helpers::readFileBytes(errors);
    return {result.exitStatus, result.standardOutput, std::string(errorBytes.begin(), errorBytes.end())};
}

DngDescription withPreview(JpegPreview preview) {
    DngDescription d = bayerDng();
    d.preview = preview;
    return d;
}

TEST(DravikThumb, ReportsTheKindSizeAndOrientationOfWhatItWrote) {
    const ScratchDirectory dir;
    const fs::path jpegRaw = dir.writeFile("jpeg.dng", writeDng(withPreview({64, 48, true, false})));
    const fs::path bitmapRaw = dir.writeFile("bitmap.dng", writeDng(withPreview({40, 30, false, true})));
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
        ASSERT_EQ(run.exitStatus, 0) << c.out << ": " << run.errors;
        const auto j = nlohmann::json::parse(run.output);
        EXPECT_EQ(j["kind"], c.kind) << c.out;
        EXPECT_EQ(j["bytes"], fs::file_size(out)) << c.out;
        EXPECT_EQ(fs::exists(out.parent_path() / out.stem()), c.companion) << c.out;
        EXPECT_EQ(j["orientation"].is_null(), !c.companion) << c.out;
    }
}

TEST(DravikThumb, FailsClearlyWithoutAUsablePreview) {
    const ScratchDirectory dir;
    const fs::path plain = dir.writeFile("plain.dng", writeDng(bayerDng()));
    const fs::path text = dir.writeFile("notes.txt", std::vector<std::uint8_t>{'h', 'i', '\n'});
    const fs::path withJpeg = dir.writeFile("jpeg.dng", writeDng(withPreview({})));
    const std::string out = " " + shellQuoted((dir.path() / "out.jpg").string());
    const struct {
        std::string arguments, expectedWords;
    } cases[] = {
        {shellQuoted(plain.string()) + out, "no usable preview"},
        {"--no-companion " + shellQuoted(plain.string()) + out, "no preview"},
        {shellQuoted(text.string()) + out, "not a raw file"},
        {shellQuoted(withJpeg.string()) + " " + shellQuoted((dir.path() / "missing/out.jpg").string()),
         "no usable preview"},
    };
    for (const auto& c : cases) {
        const ThumbRun run = runThumb(dir, c.arguments);
        EXPECT_EQ(run.exitStatus, 1) << c.arguments;
        EXPECT_NE(run.errors.find(c.expectedWords), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(run.output, "");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "out.jpg"));
}

} // namespace
