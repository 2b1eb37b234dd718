// The shot-aware match on a small catalogue with its companion: makers'
// spellings, names written together or apart, third-party lenses on other
// makers' bodies, part numbers and Sigma's lines, fixed-lens cameras, and the
// refusals (another version, a shot the lens cannot take, a lens the
// catalogue lacks, a mount the camera does not take).

#include "TestArchive.h"

#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLensMatcher.h>
#include <Lenticor/LTLenticor.h>

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using tests::lenticor::Bytes;
using tests::lenticor::makeLens;
using tests::lenticor::readFile;
using tests::lenticor::writeFile;
namespace fs = std::filesystem;

struct FixtureLens {
    const char* maker;
    const char* model;
    float minFocal, maxFocal, minAperture;
    std::vector<std::string> mounts;
    float cropFactor = 1;
};

const std::vector<FixtureLens> kLenses = {
    {"Canon", "Canon EF 24-70mm f/2.8L USM", 24, 70, 2.8f, {"Canon EF"}},
    {"Canon", "Canon EF 24-70mm f/2.8L II USM", 24, 70, 2.8f, {"Canon EF"}},
    {"Canon", "Canon EF 35mm f/1.4L USM", 35, 35, 1.4f, {"Canon EF"}},
    {"Nikon", "Nikon AF-S DX Nikkor 18-140mm f/3.5-5.6G ED VR", 18, 140, 3.5f, {"Nikon F AF"}, 1.5f},
    {"Nikon", "Nikon AF-S Nikkor 24-70mm f/2.8G ED", 24, 70, 2.8f, {"Nikon F AF"}},
    {"Olympus", "Olympus M.Zuiko Digital 17mm f/1.8", 17, 17, 1.8f, {"Micro 4/3 System"}, 2},
    {"Olympus", "Olympus M.Zuiko Digital ED 40-150mm f/2.8 Pro", 40, 150, 2.8f, {"Micro 4/3 System"}, 2},
    {"Panasonic", "Leica DG Summilux 25mm f/1.4 Asph.", 25, 25, 1.4f, {"Micro 4/3 System"}, 2},
    {"Sigma", "Sigma 35mm f/1.4 DG HSM [A]", 35, 35, 1.4f, {"Canon EF", "Nikon F AF"}},
    {"Sigma", "Sigma 35mm f/1.4 DG HSM", 35, 35, 1.4f, {"Canon EF", "Nikon F AF"}},
    {"Tamron", "Tamron SP 24-70mm f/2.8 Di VC USD G2 (A032)", 24, 70, 2.8f, {"Canon EF", "Nikon F AF"}},
    {"Tamron", "Tamron SP 24-70mm f/2.8 Di VC USD (A007)", 24, 70, 2.8f, {"Canon EF", "Nikon F AF"}},
    {"Sony", "FE 85mm F1.4 GM", 85, 85, 1.4f, {"Sony E"}},
    {"Fujifilm", "X100V & compatibles (Standard)", 23, 23, 2, {"fujix100v"}, 1.53f},
    {"Fujifilm", "X100V & compatibles, with WCL-X100", 19, 19, 2, {"fujix100v"}, 1.53f},
};

struct FixtureCamera {
    const char* maker;
    const char* model;
    const char* mount;
    float cropFactor;
};

const std::vector<FixtureCamera> kCameras = {
    {"Canon", "Canon EOS 5D Mark III", "Canon EF", 1},
    {"Nikon", "Nikon D7100", "Nikon F AF", 1.5f},
    {"Olympus", "E-M1", "Micro 4/3 System", 2},
    {"Panasonic", "DC-G9", "Micro 4/3 System", 2},
    {"Sony", "ILCE-7M3", "Sony E", 1},
    {"Fujifilm", "X100V", "fujix100v", 1.53f},
};

class LensMatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<LTLens> lenses;
        LTCatalogueContext context;
        for (const auto& lens : kLenses) {
            lenses.push_back(makeLens(lens.maker, lens.model, lens.minFocal, lens.maxFocal, lens.minAperture));
            LTLensFit fit;
            fit.maker = lens.maker;
            fit.model = lens.model;
            fit.mounts = lens.mounts;
            fit.cropFactor = lens.cropFactor;
            fit.aspectRatio = 1.5f;
            context.lenses.push_back(fit);
        }
        for (const auto& camera : kCameras)
            context.cameras.push_back({camera.maker, camera.model, "", camera.mount, camera.cropFactor});
        context.mounts = {{"Canon EF", {}}, {"Nikon F AF", {}}, {"Micro 4/3 System", {}}, {"4/3 System", {}},
                          {"Sony E", {"Canon EF", "Nikon F AF"}}};
        ASSERT_TRUE(LTLenticor(archive_).archiveLensesWithOutcome(lenses).written());
        ASSERT_TRUE(LTWriteCatalogueContextFor(archive_, context).written());
    }

    LTMatchResult match(const LTShot& shot) {
        auto matcher = LTLensMatcher::open(archive_);
        EXPECT_TRUE(matcher && matcher->hasContext());
        return matcher ? matcher->match(shot) : LTMatchResult{};
    }

    common::ScratchDirectory scratch_{"lens-matcher"};
    std::string archive_ = (scratch_.path() / "lenses.ltarchive").string();
};

struct Case {
    LTShot shot;
    const char* expected;  // the catalogue's model, or nullptr for none
};

TEST_F(LensMatcherTest, FindsTheLensOrRefuses) {
    const std::vector<Case> cases = {
        // Written together, no lens maker; the version mark "II" tells the two apart.
        {{"Canon", "Canon EOS 5D Mark III", "", "EF24-70mm f/2.8L II USM", 35, 4}, "Canon EF 24-70mm f/2.8L II USM"},
        {{"Canon", "Canon EOS 5D Mark III", "", "EF24-70mm f/2.8L USM", 35, 4}, "Canon EF 24-70mm f/2.8L USM"},
        // A version the catalogue lacks.
        {{"Canon", "Canon EOS 5D Mark III", "", "EF35mm f/1.4L II USM", 35, 1.4f}, nullptr},
        // Makers' spellings and Nikon's numeric form.
        {{"NIKON CORPORATION", "NIKON D7100", "", "18.0-140.0 mm f/3.5-5.6", 56, 8},
         "Nikon AF-S DX Nikkor 18-140mm f/3.5-5.6G ED VR"},
        {{"OLYMPUS IMAGING CORP.", "E-M1", "OLYMPUS IMAGING CORP.", "OLYMPUS M.17mm F1.8", 17, 1.8f},
         "Olympus M.Zuiko Digital 17mm f/1.8"},
        // Not the 40-150mm that shares most letters.
        {{"OLYMPUS IMAGING CORP.", "E-M1", "", "OLYMPUS M.25mm F1.8", 25, 1.8f}, nullptr},
        // A Leica-branded lens of Panasonic's on a Panasonic body.
        {{"Panasonic", "DC-G9", "", "LEICA DG SUMMILUX 25/F1.4", 25, 2}, "Leica DG Summilux 25mm f/1.4 Asph."},
        // Third-party lenses without a lens maker: Sigma's line and year, Tamron's part number.
        {{"Canon", "Canon EOS 5D Mark III", "", "35mm F1.4 DG HSM | Art 012", 35, 1.4f}, "Sigma 35mm f/1.4 DG HSM [A]"},
        {{"Canon", "Canon EOS 5D Mark III", "", "TAMRON SP 24-70mm F/2.8 Di VC USD G2 A032", 50, 4},
         "Tamron SP 24-70mm f/2.8 Di VC USD G2 (A032)"},
        {{"Canon", "Canon EOS 5D Mark III", "", "TAMRON SP 24-70mm F/2.8 Di VC USD A007", 50, 4},
         "Tamron SP 24-70mm f/2.8 Di VC USD (A007)"},
        // The shot contradicts the lens: focal length outside its range, wider than it opens.
        {{"Canon", "Canon EOS 5D Mark III", "", "EF24-70mm f/2.8L II USM", 16, 4}, nullptr},
        {{"Canon", "Canon EOS 5D Mark III", "", "EF35mm f/1.4L USM", 35, 1.0f}, nullptr},
        // Another aperture, another lens.
        {{"SONY", "ILCE-7M3", "", "FE 85mm F1.8", 85, 1.8f}, nullptr},
        {{"SONY", "ILCE-7M3", "", "FE 85mm F1.4 GM", 85, 1.4f}, "FE 85mm F1.4 GM"},
        // "GM II" is not the "GM".
        {{"SONY", "ILCE-7M3", "", "FE 85mm F1.4 GM II", 85, 1.4f}, nullptr},
        // A mount the camera does not take, and a name that leaves doubt.
        {{"Canon", "Canon EOS 5D Mark III", "NIKON", "AF-S Nikkor 24-70mm f/2.8G ED N", 50, 4}, nullptr},
        // ... but an adapted lens on a body that takes it.
        {{"SONY", "ILCE-7M3", "", "EF24-70mm f/2.8L II USM", 50, 4}, "Canon EF 24-70mm f/2.8L II USM"},
        // A fixed-lens camera without a lens name: its plain lens, not the converter.
        {{"FUJIFILM", "X100V", "", "", 23, 4}, "X100V & compatibles (Standard)"},
        // Names that leave the lens open: lenses of several firms fit "24-70mm"
        // alike; "----" says nothing.
        {{"SONY", "ILCE-7M3", "", "24-70mm", 50, 4}, nullptr},
        {{"SONY", "ILCE-7M3", "", "----", 50, 4}, nullptr},
        // An interchangeable-lens body that names no lens.
        {{"NIKON CORPORATION", "NIKON D7100", "", "", 35, 8}, nullptr},
    };
    for (const auto& [shot, expected] : cases) {
        SCOPED_TRACE(shot.cameraModel + " / " + shot.lensMaker + " / " + shot.lensModel);
        const LTMatchResult result = match(shot);
        if (expected == nullptr) {
            EXPECT_FALSE(result.match) << "got " << result.match->lens.model().value_or("");
            EXPECT_FALSE(result.reason.empty());
            continue;
        }
        ASSERT_TRUE(result.match) << result.reason;
        EXPECT_EQ(result.match->lens.model(), expected);
        EXPECT_EQ(result.match->fit.model, expected);
        EXPECT_GT(result.match->confidence, 0.0);
        EXPECT_LE(result.match->confidence, 1.0);
        EXPECT_TRUE(result.reason.empty());
    }
}

TEST_F(LensMatcherTest, TellsTheCameraItKnows) {
    const auto known = match({"NIKON CORPORATION", "NIKON D7100", "", "18.0-140.0 mm f/3.5-5.6", 56, 8});
    ASSERT_TRUE(known.camera);
    EXPECT_EQ(known.camera->model, "Nikon D7100");
    EXPECT_FLOAT_EQ(known.camera->cropFactor, 1.5f);
    EXPECT_FLOAT_EQ(known.match->fit.cropFactor, 1.5f);
    const auto unknown = match({"Canon", "Canon EOS R5", "", "EF35mm f/1.4L USM", 35, 2});
    EXPECT_FALSE(unknown.camera);
    ASSERT_TRUE(unknown.match) << unknown.reason;  // the name alone still finds it
}

TEST_F(LensMatcherTest, AmbiguousNamesAreLessSure) {
    // A full name that only one lens fits against a name of numbers alone,
    // which three lenses of the mount fit.
    const auto plain = match({"Canon", "Canon EOS 5D Mark III", "", "EF35mm f/1.4L USM", 35, 2});
    const auto numeric = match({"NIKON CORPORATION", "NIKON D7100", "", "24.0-70.0 mm f/2.8", 35, 4});
    ASSERT_TRUE(plain.match && numeric.match);
    EXPECT_GT(plain.match->confidence, numeric.match->confidence);
}

TEST_F(LensMatcherTest, OtherMountsOnlyForAFullNameAndLessSure) {
    const LTShot onItsMount{"NIKON CORPORATION", "NIKON D7100", "", "AF-S Nikkor 24-70mm f/2.8G ED", 50, 4};
    LTShot onCanon = onItsMount;
    onCanon.cameraMaker = "Canon";
    onCanon.cameraModel = "Canon EOS 5D Mark III";
    const auto home = match(onItsMount), away = match(onCanon);
    ASSERT_TRUE(home.match && away.match) << home.reason << away.reason;
    EXPECT_EQ(away.match->lens.model(), home.match->lens.model());
    EXPECT_LT(away.match->confidence, home.match->confidence);
}

TEST(LensMatcherFiles, MissingArchiveAndEmptyCatalogue) {
    common::ScratchDirectory scratch("lens-matcher-files");
    const std::string archive = (scratch.path() / "lenses.ltarchive").string();
    EXPECT_FALSE(LTLensMatcher::open(archive));

    ASSERT_TRUE(LTLenticor(archive).archiveLensesWithOutcome({makeLens("Canon", "Canon EF 35mm f/1.4L USM", 35, 35, 1.4f)})
                    .written());
    auto bare = LTLensMatcher::open(archive);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->hasContext());
    EXPECT_FALSE(bare->contextProblem());  // no companion is no problem
    const auto byName = bare->match({"Canon", "Canon EOS 5D Mark III", "", "EF35mm f/1.4L USM", 35, 2});
    ASSERT_TRUE(byName.match) << byName.reason;
    EXPECT_FALSE(byName.camera);

    // An empty catalogue matches nothing and says so.
    ASSERT_TRUE(LTLenticor(archive).archiveLensesWithOutcome({}).written());
    const auto empty = LTLensMatcher::open(archive);
    ASSERT_TRUE(empty);
    const auto none = empty->match({"Canon", "Canon EOS 5D Mark III", "", "EF35mm f/1.4L USM", 35, 2});
    EXPECT_FALSE(none.match);
    EXPECT_FALSE(none.reason.empty());
}

// A companion that cannot be used is passed over with its reason, never
// trusted: the matcher still matches by names, cameras unknown.
TEST(LensMatcherFiles, UnusableCompanionsArePassedOverWithTheirReason) {
    common::ScratchDirectory scratch("lens-matcher-companions");
    const std::string archive = (scratch.path() / "lenses.ltarchive").string();
    const std::string companion = LTCatalogueContextPath(archive);
    const std::vector<LTLens> lenses = {makeLens("Canon", "Canon EF 35mm f/1.4L USM", 35, 35, 1.4f),
                                        makeLens("Canon", "Canon EF 50mm f/1.8 II", 50, 50, 1.8f)};
    LTCatalogueContext context;
    for (const LTLens& lens : lenses)
        context.lenses.push_back({*lens.maker(), *lens.model(), {"Canon EF"}, 1, 1.5f, 0, 0, ""});
    context.cameras.push_back({"Canon", "Canon EOS 5D Mark III", "", "Canon EF", 1});
    const auto writeBoth = [&](const std::vector<LTLens>& written) {
        ASSERT_TRUE(LTLenticor(archive).archiveLensesWithOutcome(written).written());
        ASSERT_TRUE(LTWriteCatalogueContextFor(archive, context).written());
    };
    writeBoth(lenses);
    const Bytes whole = readFile(companion);
    const auto withByte = [&](std::size_t at, std::uint8_t value) {
        Bytes changed = whole;
        changed.at(at) = value;
        return changed;
    };
    // The same lenses with one record a model longer: same names, another archive.
    std::vector<LTLens> recalibrated = lenses;
    recalibrated[1].setVignettingCorr(std::vector<LTLensCalibVignettingAttr>(1));

    const struct {
        std::string what;
        std::function<void()> make;
        std::string problem;  // after the companion's path
    } cases[] = {
        {"cut short", [&] { writeFile(companion, Bytes(whole.begin(), whole.end() - 3)); },
         " is damaged: cut short, grown or changed since it was written"},
        {"a byte flipped", [&] { writeFile(companion, withByte(whole.size() / 2, whole[whole.size() / 2] ^ 0x10)); },
         " is damaged: cut short, grown or changed since it was written"},
        {"of the first format", [&] { writeFile(companion, withByte(4, 1)); },
         " is of format version 1, which does not say what archive it describes: stale, import the archive again"},
        {"not a companion", [&] { writeFile(companion, Bytes(100, 'x')); },
         " is not a companion file of a lens archive"},
        {"a directory", [&] { fs::create_directory(companion); }, " is a directory"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(companion.c_str(), 0600), 0); }, " is a FIFO, not a regular file"},
        {"a dangling link", [&] { fs::create_symlink(scratch.path() / "gone", companion); },
         " is a symbolic link that leads nowhere"},
        {"another archive's", [&] {
             const std::string other = (scratch.path() / "other.ltarchive").string();
             ASSERT_TRUE(LTLenticor(other).archiveLensesWithOutcome({lenses[1], lenses[0]}).written());
             ASSERT_TRUE(LTWriteCatalogueContextFor(other, context).written());
             fs::rename(LTCatalogueContextPath(other), companion);
         },
         " was written for another archive, or for an earlier one at this path: stale, import the archive again"},
        {"the archive's before it was rewritten", [&] {
             writeFile(companion, whole);
             ASSERT_TRUE(LTLenticor(archive).archiveLensesWithOutcome(recalibrated).written());
         },
         " was written for another archive, or for an earlier one at this path: stale, import the archive again"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(LTLenticor(archive).archiveLensesWithOutcome(lenses).written());
        fs::remove_all(companion);
        c.make();
        const auto matcher = LTLensMatcher::open(archive);
        ASSERT_TRUE(matcher) << c.what;
        EXPECT_FALSE(matcher->hasContext()) << c.what;
        EXPECT_EQ(matcher->contextProblem().value_or(""), companion + c.problem) << c.what;
        const auto found = matcher->match({"Canon", "Canon EOS 5D Mark III", "", "EF35mm f/1.4L USM", 35, 2});
        EXPECT_TRUE(found.match) << c.what << ": " << found.reason;
        EXPECT_FALSE(found.camera) << c.what;
    }

    // Written again for the archive as it is, the companion is used.
    writeBoth(recalibrated);
    const auto matcher = LTLensMatcher::open(archive);
    ASSERT_TRUE(matcher);
    EXPECT_TRUE(matcher->hasContext());
    EXPECT_FALSE(matcher->contextProblem());
    EXPECT_TRUE(matcher->match({"Canon", "Canon EOS 5D Mark III", "", "EF35mm f/1.4L USM", 35, 2}).camera);
}

}  // namespace
