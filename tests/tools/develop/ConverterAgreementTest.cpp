// The main job against the decoder's own converter: the same raw file through
// the same plain pipeline, without lens corrections, must give the same
// picture on the part of the sensor both show, to at least 50 dB PSNR. Runs on
// the genuine Canon EOS 30D raw, every file of the shared samples directory,
// the directories of DEVELOP_AGREEMENT_RAWS and DNG files of our own.

#include "AgreementDngs.h"
#include "AgreementFiles.h"
#include "AgreementRenderings.h"
#include "CameraFiles.h"

#include <Common/ScratchDirectory.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tests::tools::develop;
using common::ScratchDirectory;
namespace fs = std::filesystem;

constexpr double kLeastPsnr = 50.0;

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

const char* const kNoConverter = "the decoder build holds no converter (bin/dcraw_emu)";

void expectComplete(const OurRendering& ours, const ConverterRendering& peer) {
    ASSERT_EQ(ours.run.exitStatus, 0) << ours.run.errors;
    ASSERT_TRUE(ours.area.has_value()) << ours.run.output;
    ASSERT_TRUE(ours.picture.has_value()) << "no readable developed.png";
    ASSERT_FALSE(ours.lensStep.value("found", true)) << "lens corrections were applied: " << ours.lensStep.dump();
    ASSERT_TRUE(peer.picture.has_value())
        << "the converter rendered nothing (exit status " << peer.exitStatus << "): " << peer.errors;
    ASSERT_TRUE(peer.area.has_value()) << "the decoder cannot open the file";
}

// Renders `raw` both ways and holds them to the threshold; a file the develop
// object cannot set up or unpack is skipped, saying why.
void expectAgreement(const fs::path& raw) {
    if (kConverterProgram.empty()) GTEST_SKIP() << kNoConverter;
    const ScratchDirectory scratch("develop-agreement");

    const OurRendering ours = renderOurs(scratch.path(), raw);
    if (ours.run.exitStatus == 3 || ours.run.exitStatus == 4)
        GTEST_SKIP() << "develop cannot set up or unpack " << raw << ": " << ours.run.errors;
    const ConverterRendering peer = renderWithConverter(scratch.path(), raw);
    ASSERT_NO_FATAL_FAILURE(expectComplete(ours, peer)) << raw;

    const Agreement agreement = measureAgreement(*ours.picture, *ours.area, *peer.picture, *peer.area);
    ASSERT_TRUE(agreement.problem.empty()) << agreement.problem;
    const std::string psnr = numberText(agreement.psnr);
    testing::Test::RecordProperty("psnr", psnr);
    testing::Test::RecordProperty("commonArea", agreement.common.text());
    std::printf("[ agreement] %s: %s dB over %s of the sensor (ours %s, flip %d; converter %s, flip %d), "
                "largest difference %d\n",
                raw.filename().c_str(), psnr.c_str(), agreement.common.text().c_str(),
                ours.area->area.text().c_str(), ours.area->flip, peer.area->area.text().c_str(), peer.area->flip,
                agreement.largestDifference);
    EXPECT_GE(agreement.psnr, kLeastPsnr) << raw << " over " << agreement.common.text();
}

} // namespace

namespace tests::tools::develop {

// Failure messages name the file rather than the bytes of the case.
void PrintTo(const AgreementFile& file, std::ostream* out) { *out << file.file; }
void PrintTo(const AgreementDng& dng, std::ostream* out) { *out << dng.name; }

} // namespace tests::tools::develop

namespace {

class RoadAgreement : public testing::TestWithParam<AgreementFile> {};

TEST_P(RoadAgreement, MatchesTheConverter) {
    const AgreementFile& file = GetParam();
    if (!fs::is_regular_file(file.file)) {
        if (file.optional) GTEST_SKIP() << file.file << " is not there";
        FAIL() << file.file << " is not a directory of raw files (" << kExtraRawDirectoriesVariable << ")";
    }
    expectAgreement(file.file);
}

std::string caseName(const testing::TestParamInfo<AgreementFile>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(CanonEos30d, RoadAgreement,
                         testing::Values(AgreementFile{"IMG_5952_CR2", tests::helpers::kCanonEos30dRaw, true}),
                         caseName);
INSTANTIATE_TEST_SUITE_P(SharedSamples, RoadAgreement,
                         testing::ValuesIn(agreementFilesIn({tests::helpers::kCameraSamples}, true)), caseName);
INSTANTIATE_TEST_SUITE_P(ExtraRaws, RoadAgreement,
                         testing::ValuesIn(agreementFilesIn(extraRawDirectories(), false)), caseName);

class RoadAgreementOnOwnDng : public testing::TestWithParam<AgreementDng> {};

TEST_P(RoadAgreementOnOwnDng, MatchesTheConverter) {
    const ScratchDirectory files("develop-agreement-dng");
    const fs::path raw = files.path() / (GetParam().name + ".dng");
    tests::helpers::writeDngFile(GetParam().description, raw);
    expectAgreement(raw);
}

std::string dngName(const testing::TestParamInfo<AgreementDng>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Layouts, RoadAgreementOnOwnDng, testing::ValuesIn(agreementDngs()), dngName);

// The measure itself: the Bayer file's scene, one column off or turned the
// wrong way, is far from the converter's picture.
TEST(RoadAgreementMeasure, SeesAColumnShiftAndAWrongTurn) {
    if (kConverterProgram.empty()) GTEST_SKIP() << kNoConverter;
    const ScratchDirectory scratch("develop-agreement");
    const std::vector<AgreementDng> dngs = agreementDngs();
    const AgreementDng& bayer = dngs.front();
    ASSERT_EQ(bayer.name, "BayerTurnedClockwise");
    const fs::path raw = scratch.path() / "bayer.dng";
    tests::helpers::writeDngFile(bayer.description, raw);
    const OurRendering ours = renderOurs(scratch.path(), raw);
    const ConverterRendering peer = renderWithConverter(scratch.path(), raw);
    ASSERT_NO_FATAL_FAILURE(expectComplete(ours, peer));
    ASSERT_GE(measureAgreement(*ours.picture, *ours.area, *peer.picture, *peer.area).psnr, kLeastPsnr);

    OrientedArea shifted = *ours.area;
    ++shifted.area.left;
    OrientedArea turned = *ours.area;
    turned.flip = 5; // the quarter turn the other way: the same size, the picture upside down
    for (const OrientedArea& wrong : {shifted, turned})
        EXPECT_LT(measureAgreement(*ours.picture, wrong, *peer.picture, *peer.area).psnr, 30.0)
            << wrong.area.text() << " flip " << wrong.flip;
}

} // namespace
