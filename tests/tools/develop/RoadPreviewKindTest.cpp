// The preview is named by what it holds: a JPEG preview becomes preview.jpg,
// the bitmap some cameras and scanners embed (uncompressed RGB samples, which
// the decoder writes as a PPM) preview.ppm; the orientation companion goes
// beside either, and the report names the file written.

#include "DevelopRun.h"
#include "FileBytes.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using common::ScratchDirectory;
using nlohmann::json;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The PPM of previewPixels(): its header, then the samples as they are.
Bytes ppmOf(const JpegPreview& preview) {
    const std::string header =
        "P6\n" + std::to_string(preview.width) + " " + std::to_string(preview.height) + "\n255\n";
    Bytes bytes(header.begin(), header.end());
    const Bytes pixels = previewPixels(preview);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

TEST(RoadPreviewKind, ThePreviewIsNamedByWhatItHolds) {
    const struct {
        const char* label;
        bool bitmap;
        const char* name;
        const char* otherName;
        const char* kind;
    } cases[] = {
        {"JPEG", false, "preview.jpg", "preview.ppm", "JPEG"},
        {"bitmap", true, "preview.ppm", "preview.jpg", "PPM bitmap"},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        DngDescription d = shotDng();
        d.orientation = 6;
        d.preview = JpegPreview{40, 30, false, c.bitmap};
        const fs::path raw = dir.writeFile("shot.dng", writeDng(d));
        const fs::path out = dir.path() / "out";
        const std::string arguments = shellQuoted(raw.string()) + " --lenses " +
                                      shellQuoted((dir.path() / "none.ltarchive").string()) + " --out " +
                                      shellQuoted(out.string());
        const DevelopRun run = runDevelop(dir.path(), arguments + " --json");
        ASSERT_EQ(run.exitStatus, 0) << c.label << ": " << run.errors;

        const json preview = stepNamed(run.document(), "preview");
        ASSERT_TRUE(preview["written"].get<bool>()) << c.label;
        EXPECT_EQ(preview["path"], (out / c.name).string()) << c.label;
        EXPECT_EQ(preview["kind"], c.kind) << c.label;
        ASSERT_TRUE(fs::is_regular_file(out / c.name)) << c.label;
        EXPECT_EQ(preview["bytes"], fs::file_size(out / c.name)) << c.label;
        EXPECT_FALSE(fs::exists(out / c.otherName)) << c.label;
        const Bytes written = readFileBytes(out / c.name);
        if (c.bitmap) {
            EXPECT_EQ(written, ppmOf(*d.preview)) << c.label;
        } else {
            ASSERT_GE(written.size(), 2u);
            EXPECT_EQ(written[0], 0xFF);
            EXPECT_EQ(written[1], 0xD8);
        }
        EXPECT_EQ(readFileBytes(out / "preview"), (Bytes{6, 0, 0, 0})) << c.label;
        EXPECT_EQ(preview["companion"]["path"], (out / "preview").string()) << c.label;

        // People read the same name.
        const DevelopRun text = runDevelop(dir.path(), arguments);
        ASSERT_EQ(text.exitStatus, 0) << c.label << ": " << text.errors;
        EXPECT_NE(text.output.find((out / c.name).string()), std::string::npos) << text.output;
        EXPECT_FALSE(fs::exists(out / c.otherName)) << c.label;
    }
}

} // namespace
