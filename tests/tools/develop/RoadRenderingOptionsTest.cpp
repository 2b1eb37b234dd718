// How the road renders: on how many threads, with which PNG compression, and
// the refusals of values that make no sense.

#include "DevelopRun.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <FileBytes.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using common::ScratchDirectory;
using nlohmann::json;
namespace fs = std::filesystem;

class RoadRendering : public testing::Test {
protected:
    RoadRendering() {
        DngDescription d = shotDng();
        d.width = 640;  // large enough for several bands and a PNG of several pieces
        d.height = 480;
        d.samples = rampSamples(std::size_t{d.width} * d.height);
        raw_ = dir_.writeFile("shot.dng", writeDng(d));
    }

    DevelopRun develop(const std::string& out, const std::string& options) const {
        return runDevelop(dir_.path(), shellQuoted(raw_.string()) + " --json --lenses " +
                                           shellQuoted((dir_.path() / "no.ltarchive").string()) + " --out " +
                                           shellQuoted((dir_.path() / out).string()) + " " + options);
    }
    fs::path png(const std::string& out) const { return dir_.path() / out / "developed.png"; }

    ScratchDirectory dir_;
    fs::path raw_;
};

TEST_F(RoadRendering, ThreadsChangeNothingInTheFile) {
    const DevelopRun one = develop("one", "--threads 1");
    ASSERT_EQ(one.exitStatus, 0) << one.errors;
    EXPECT_EQ(stepNamed(one.document(), "rendering")["threads"], 1);
    const DevelopRun many = develop("many", "--threads 7");
    ASSERT_EQ(many.exitStatus, 0) << many.errors;
    EXPECT_EQ(stepNamed(many.document(), "rendering")["threads"], 7);
    EXPECT_EQ(readFileBytes(png("one")), readFileBytes(png("many")));

    // Without --threads, one per core.
    const DevelopRun all = develop("all", "");
    ASSERT_EQ(all.exitStatus, 0) << all.errors;
    EXPECT_GE(stepNamed(all.document(), "rendering")["threads"].get<int>(), 1);
    EXPECT_EQ(readFileBytes(png("one")), readFileBytes(png("all")));
}

TEST_F(RoadRendering, FastCompressionWritesASmallerFile) {
    const DevelopRun stored = develop("stored", "");
    ASSERT_EQ(stored.exitStatus, 0) << stored.errors;
    EXPECT_EQ(stepNamed(stored.document(), "rendering")["compression"], "none");
    const DevelopRun fast = develop("fast", "--png-compression fast");
    ASSERT_EQ(fast.exitStatus, 0) << fast.errors;
    EXPECT_EQ(stepNamed(fast.document(), "rendering")["compression"], "fast");
    EXPECT_LT(fs::file_size(png("fast")), fs::file_size(png("stored")));
    // Stored, the file holds every pixel: 3 bytes each and a filter byte a row.
    EXPECT_GE(fs::file_size(png("stored")), 640u * 480u * 3u + 480u);
}

TEST_F(RoadRendering, RefusesThreadCountsAndCompressionsThatMakeNoSense) {
    for (const char* options : {"--threads 0", "--threads -2", "--threads many", "--threads 1.5", "--png-compression best",
                                "--png-compression"}) {
        const DevelopRun run = develop("refused", options);
        EXPECT_EQ(run.exitStatus, 2) << options << ": " << run.errors;
        EXPECT_FALSE(fs::exists(png("refused"))) << options;
    }
}

}  // namespace
