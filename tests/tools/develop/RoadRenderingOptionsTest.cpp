// How the road renders: on how many threads, with which PNG compression,
// demosaic and highlight methods, the reference rendering, and the refusals
// of values and combinations that make no sense.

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
    bool wroteAPicture(const std::string& out) const {
        for (const char* name : {"developed.jpg", "developed.png", "developed.tif"})
            if (fs::exists(dir_.path() / out / name)) return true;
        return false;
    }

    ScratchDirectory dir_;
    fs::path raw_;
};

// The default road, its look fitted to the preview included, on any number
// of threads; the lossless format shows every sample.
TEST_F(RoadRendering, ThreadsChangeNothingInTheFile) {
    const DevelopRun one = develop("one", "--format png --threads 1");
    ASSERT_EQ(one.exitStatus, 0) << one.errors;
    EXPECT_EQ(stepNamed(one.document(), "rendering")["threads"], 1);
    const DevelopRun many = develop("many", "--format png --threads 7");
    ASSERT_EQ(many.exitStatus, 0) << many.errors;
    EXPECT_EQ(stepNamed(many.document(), "rendering")["threads"], 7);
    EXPECT_EQ(readFileBytes(png("one")), readFileBytes(png("many")));

    // Without --threads, one per core.
    const DevelopRun all = develop("all", "--format png");
    ASSERT_EQ(all.exitStatus, 0) << all.errors;
    EXPECT_GE(stepNamed(all.document(), "rendering")["threads"].get<int>(), 1);
    EXPECT_EQ(readFileBytes(png("one")), readFileBytes(png("all")));
}

TEST_F(RoadRendering, FastCompressionWritesASmallerFile) {
    const DevelopRun stored = develop("stored", "--format png --png-compression none");
    ASSERT_EQ(stored.exitStatus, 0) << stored.errors;
    EXPECT_EQ(stepNamed(stored.document(), "rendering")["compression"], "none");
    // Fast is the PNG's default.
    const DevelopRun fast = develop("fast", "--format png");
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
    const DevelopRun defaults = develop("defaults", "--format png");
    ASSERT_EQ(defaults.exitStatus, 0) << defaults.errors;
    const json rendering = stepNamed(defaults.document(), "rendering");
    EXPECT_EQ(rendering["demosaic"], "gbtf-ri");
    EXPECT_EQ(rendering["highlights"], "reconstructed");
    EXPECT_NE(rendering["look"], "plain");

    const DevelopRun reference = develop("reference", "--reference");
    ASSERT_EQ(reference.exitStatus, 0) << reference.errors;
    EXPECT_EQ(stepNamed(reference.document(), "rendering")["demosaic"], "bilinear");
    EXPECT_EQ(stepNamed(reference.document(), "rendering")["highlights"], "clipped");
    EXPECT_EQ(stepNamed(reference.document(), "rendering")["look"], "plain");
    EXPECT_EQ(stepNamed(reference.document(), "rendering")["format"], "png");
    EXPECT_EQ(stepNamed(reference.document(), "rendering")["bits"], 8);
    EXPECT_EQ(stepNamed(reference.document(), "rendering")["colourSpace"], "srgb");
    const DevelopRun spelled = develop(
        "spelled", "--demosaic bilinear --highlights clip --look plain --format png --png-compression none --no-autoscale");
    ASSERT_EQ(spelled.exitStatus, 0) << spelled.errors;
    EXPECT_EQ(readFileBytes(png("reference")), readFileBytes(png("spelled")));
    EXPECT_NE(readFileBytes(png("reference")), readFileBytes(png("defaults")));

    // A method made for another pattern stops the road at the rendering, saying why.
    const DevelopRun xtrans = develop("xtrans", "--demosaic x-trans-directional");
    EXPECT_EQ(xtrans.exitStatus, 7) << xtrans.errors;
    EXPECT_NE(xtrans.errors.find("works on X-Trans patterns only"), std::string::npos) << xtrans.errors;
    EXPECT_FALSE(wroteAPicture("xtrans"));
}

TEST_F(RoadRendering, RefusesOptionsAndCombinationsThatMakeNoSense) {
    for (const char* options :
         {"--threads 0", "--threads -2", "--threads many", "--threads 1.5", "--png-compression best",
          "--png-compression", "--demosaic ahd", "--highlights blend", "--look vivid", "--format gif", "--format",
          "--bits 12", "--bits 16 --format jpeg", "--colour-space rec2020", "--quality 80.5",
          "--quality high", "--quality 80 --format tiff", "--png-compression fast --format tiff",
          // The reference rendering fixes its methods, look and file.
          "--reference --demosaic gbtf-ri", "--reference --highlights reconstruct", "--reference --look plain",
          "--reference --format png", "--reference --bits 8", "--reference --colour-space srgb",
          "--reference --quality 90"}) {
        const DevelopRun run = develop("refused", options);
        EXPECT_EQ(run.exitStatus, 2) << options << ": " << run.errors;
        EXPECT_FALSE(wroteAPicture("refused")) << options;
    }
}

}  // namespace
