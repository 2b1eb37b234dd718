// The lens step on archives it cannot use: an empty, foreign, unreadable or
// damaged archive is named as such, never read as "no lens matches" nor
// applied; the road goes on without lens corrections, as it does without an
// archive.

#include "DevelopRun.h"
#include "FileBytes.h"
#include "RoadFixtures.h"
#include "ShellCommand.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLenticor.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace tests::helpers;
using namespace tests::tools::develop;
using nlohmann::json;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void writeBytes(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// File offset of the first lens record of an archive.
std::size_t firstRecord(const Bytes& archive) {
    // The header is two bytes, then a four-byte little-endian length, then that many bytes before
    // the first lens record. Bytes 2 to 5 holding 10 01 00 00 (hex) give 272, so the record starts
    // at 6 + 272 = 278. An archive shorter than six bytes makes at() throw.
    return 6 + static_cast<std::size_t>(archive.at(2) | archive.at(3) << 8 | archive.at(4) << 16 | archive.at(5) << 24);
}

TEST(LensStepArchive, ArchivesThatCannotBeUsedAreNamedAndNotApplied) {
    const common::ScratchDirectory dir;
    const fs::path raw = dir.writeFile("shot.dng", writeDng(shotDng()));
    const fs::path good = dir.path() / "good.ltarchive";
    writeLensArchive(good);
    const Bytes whole = readFileBytes(good);
    // The damaged cases below patch copies of `whole`, so this one offset holds for them all; the
    // lambdas capture both by reference and run while they are still in scope.
    const std::size_t record = firstRecord(whole);

    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* note;  // also in archiveProblem, when there is one
    } cases[] = {
        {"empty.ltarchive", [](const fs::path& p) { LTLenticor(p.string()).archiveLenses({}); },
         "the lens archive holds no lenses"},
        {"foreign.ltarchive", [](const fs::path& p) { writeBytes(p, {'<', 'x', 'm', 'l', '>', '\n', '\n'}); },
         "not a lens archive: format version"},
        {"truncated.ltarchive", [&](const fs::path& p) { writeBytes(p, Bytes(whole.begin(), whole.end() - 1)); },
         "damaged lens archive: lens 2"},
        {"counts.ltarchive",
         [&](const fs::path& p) {
             Bytes bytes = whole;
             // Both bytes of a two-byte count become 0xFF, which reads as 65535 in either byte
             // order; the note must quote that number.
             bytes.at(record + 16) = bytes.at(record + 17) = 0xFF;
             writeBytes(p, bytes);
         },
         "65535 distortion"},
        {"nan.ltarchive",
         [&](const fs::path& p) {
             Bytes bytes = whole;
             // The two high bytes of a little-endian float: 0x7FC0 sets the whole exponent and the
             // top fraction bit, so the value is NaN whatever the two low bytes hold.
             bytes.at(record + 2) = 0xC0, bytes.at(record + 3) = 0x7F;
             writeBytes(p, bytes);
         },
         "minFocal is nan"},
        {"directory.ltarchive", [](const fs::path& p) { fs::create_directory(p); }, "is a directory"},
        // Never opened for reading: no writer ever comes.
        {"fifo.ltarchive", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"dangling.ltarchive", [&](const fs::path& p) { fs::create_symlink(dir.path() / "gone", p); }, "no such file"},
    };
    for (const auto& c : cases) {
        const fs::path archive = dir.path() / c.name;
        // Puts the unusable thing at the path the command line will name. An ASSERT inside `make`
        // leaves only that lambda, not the test.
        c.make(archive);
        const DevelopRun run = runDevelop(dir.path(), shellQuoted(raw.string()) + " --lenses " +
                                                          shellQuoted(archive.string()) + " --out " +
                                                          shellQuoted((dir.path() / "out").string()) + " --json");
        // An archive that cannot be used must not fail the run. This is an ASSERT because the
        // checks below parse the output, which needs a finished run.
        ASSERT_EQ(run.exitStatus, 0) << c.name << ": " << run.errors;
        const json doc = run.document();
        EXPECT_TRUE(doc["complete"].get<bool>()) << c.name;
        const json lens = stepNamed(doc, "lens");
        EXPECT_FALSE(lens["found"].get<bool>()) << c.name << ": " << lens.dump();
        // Looked for as a part of the note, so the wording around it may change freely.
        EXPECT_NE(lens["note"].get<std::string>().find(c.note), std::string::npos) << c.name << ": " << lens["note"];
        // A note that speaks of matches would read as if the archive had been searched and the
        // lens was missing from it.
        EXPECT_EQ(lens["note"].get<std::string>().find("matches"), std::string::npos) << lens["note"];
        // The empty archive is well formed and merely holds nothing, so no problem is demanded of
        // it; in the other cases archiveProblem must be a string, since get<std::string>() throws
        // on null.
        if (std::string(c.name) != "empty.ltarchive") {
            EXPECT_NE(lens["archiveProblem"].get<std::string>().find(c.note), std::string::npos) << c.name;
        }
        // The lens step only says what was found; the rendering step is checked too, so that
        // corrections applied in spite of that report would show.
        const json rendering = stepNamed(doc, "rendering");
        EXPECT_TRUE(rendering["lens"].is_null()) << c.name;
        EXPECT_EQ(rendering["corrections"], (json{{"distortion", false}, {"tca", false}, {"vignetting", false}}))
            << c.name;
    }

    // The whole archive they were made from is used.
    const DevelopRun run = runDevelop(dir.path(), shellQuoted(raw.string()) + " --lenses " + shellQuoted(good.string()) +
                                                      " --out " + shellQuoted((dir.path() / "out").string()) + " --json");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    // The control case: the same shot finds its lens in the undamaged archive, so the refusals
    // above come from the damage and not from a shot without a matching lens.
    EXPECT_TRUE(stepNamed(run.document(), "lens")["found"].get<bool>());
}

// A companion beside a whole archive that cannot be used is named with what
// is wrong with it, never taken for no companion at all; the lens is still
// found and applied.
TEST(LensStepArchive, AnUnusableCompanionIsNamed) {
    const common::ScratchDirectory dir;
    const fs::path raw = dir.writeFile("shot.dng", writeDng(shotDng()));
    const fs::path archive = dir.path() / "lenses.ltarchive";
    writeLensArchive(archive);
    // The path is derived from the archive's by the library, so the companion lands where the
    // program looks for it.
    const std::string companion = LTCatalogueContextPath(archive.string());
    // Twelve bytes, fewer than the header takes, so the reader must report the file as cut short
    // there.
    writeBytes(companion, {'L', 'T', 'C', 'X', 2, 0, 0, 0, 9, 0, 0, 0});

    const DevelopRun run = runDevelop(dir.path(), shellQuoted(raw.string()) + " --lenses " + shellQuoted(archive.string()) +
                                                      " --out " + shellQuoted((dir.path() / "out").string()) + " --json");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const json lens = stepNamed(run.document(), "lens");
    EXPECT_TRUE(lens["found"].get<bool>()) << lens.dump();
    // Compared as a whole, path included: the note has to name the file, say what is wrong with it
    // and tell what is assumed instead.
    EXPECT_EQ(lens["cameraNote"], "the archive's companion file is not used: " + companion +
                                      " is damaged: cut short inside its header: cameras unknown, the lens's "
                                      "calibration format is assumed");
}

} // namespace
