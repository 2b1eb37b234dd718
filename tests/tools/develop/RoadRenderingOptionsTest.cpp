// How the road renders: on how many threads, with which PNG compression,
// demosaic and highlight methods, the reference rendering, and the refusals
// of values that make no sense.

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

// The default takes the best demosaic for the sensor and reconstructs
// highlights; --reference is bilinear with clipped highlights, exactly as
// those two options give it, and fixes them.
TEST_F(RoadRendering, NamesItsMethodsAndKeepsTheReferenceRendering) {
    const DevelopRun defaults = develop("defaults", "");
    ASSERT_EQ(defaults.exitStatus, 0) << defaults.errors;
    const json rendering = stepNamed(defaults.document(), "rendering");
    EXPECT_EQ(rendering["demosaic"], "gbtf-ri");
    EXPECT_EQ(rendering["highlights"], "reconstructed");
    EXPECT_EQ(rendering["look"], "plain");

    const DevelopRun reference = develop("reference", "--reference");
    ASSERT_EQ(reference.exitStatus, 0) << reference.errors;
    EXPECT_EQ(stepNamed(reference.document(), "rendering")["demosaic"], "bilinear");
    EXPECT_EQ(stepNamed(reference.document(), "rendering")["highlights"], "clipped");
    const DevelopRun spelled = develop("spelled", "--demosaic bilinear --highlights clip --look plain");
    ASSERT_EQ(spelled.exitStatus, 0) << spelled.errors;
    EXPECT_EQ(readFileBytes(png("reference")), readFileBytes(png("spelled")));
    EXPECT_NE(readFileBytes(png("reference")), readFileBytes(png("defaults")));

    // A method made for another pattern stops the road at the rendering, saying why.
    const DevelopRun xtrans = develop("xtrans", "--demosaic x-trans-directional");
    EXPECT_EQ(xtrans.exitStatus, 7) << xtrans.errors;
    EXPECT_NE(xtrans.errors.find("works on X-Trans patterns only"), std::string::npos) << xtrans.errors;
    EXPECT_FALSE(fs::exists(png("xtrans")));
}

TEST_F(RoadRendering, RefusesThreadCountsAndCompressionsThatMakeNoSense) {
    for (const char* options : {"--threads 0", "--threads -2", "--threads many", "--threads 1.5", "--png-compression best",
                                "--png-compression", "--demosaic ahd", "--highlights blend", "--look vivid",
                                "--reference --demosaic gbtf-ri", "--reference --highlights reconstruct"}) {
        const DevelopRun run = develop("refused", options);
        EXPECT_EQ(run.exitStatus, 2) << options << ": " << run.errors;
        EXPECT_FALSE(fs::exists(png("refused"))) << options;
    }
}

}  // namespace
