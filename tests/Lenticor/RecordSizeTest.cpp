// The lookup reads the lens record it found in one go, as long as the index
// says it is, and decodes it from memory. The size only changes how it is
// read: a record is as long as its counts make it, whatever its entry says.

#include "TestArchive.h"

#include <Common/ScratchDirectory.h>
#include <Lenticor/Lenticor.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

using namespace tests::lenticor;
using common::ScratchDirectory;

LTLens lensWithModels(const char* model, float focal) {
    LTLens lens = makeLens("Acme", model, focal, focal * 2);
    LTLensCalibDistortionAttr distortion;
    distortion.setModel(2);
    distortion.setFocal(focal);
    distortion.setTerms(std::vector{0.1f, -0.2f, 0.3f});
    LTLensCalibVignettingAttr vignetting;
    vignetting.setFocal(focal);
    vignetting.setAperture(4);
    vignetting.setTerms(std::vector{-0.5f, 0.25f, -0.125f});
    lens.setDistortionCorr(std::vector{distortion, distortion});
    lens.setVignettingCorr(std::vector{vignetting});
    return lens;
}

TEST(RecordSize, FoundLensIsDecodedWholeWhateverSizeItsEntryGives) {
    const ScratchDirectory directory;
    const std::filesystem::path path = directory.path() / "lenses.lcp";
    const LTLenticor catalogue(path.string());
    const LTLens first = lensWithModels("Wide", 24), second = lensWithModels("Tele", 85);
    ASSERT_TRUE(catalogue.archiveLensesWithOutcome({first, second}).written());
    const Bytes written = readFile(path);
    const std::uint32_t size = static_cast<std::uint32_t>(first.recordSize());

    // The first entry's size field: after the header, the count and its start.
    constexpr std::size_t kSizeField = 6 + 2 + 4;
    for (const std::uint32_t stated : {size, std::uint32_t{0}, std::uint32_t{22}, size - 1, size + 1,
                                       static_cast<std::uint32_t>(written.size()), 0xffffffffu}) {
        Bytes file = written;
        for (std::size_t i = 0; i < 4; ++i) file[kSizeField + i] = static_cast<std::uint8_t>(stated >> (8 * i));
        writeFile(path, file);
        const auto found = catalogue.findLensWithLensMaker("Acme", "Wide");
        ASSERT_TRUE(found.has_value()) << stated;
        EXPECT_EQ(found->model(), "Wide") << stated;
        EXPECT_EQ(found->representData(), first.representData()) << stated;
    }
}

} // namespace
