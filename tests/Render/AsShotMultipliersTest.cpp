// The multipliers the rendering applies for the develop object's as-shot
// white balance: the inverse neutral over its green for a DNG, whatever green
// the file's neutral holds, and other files' multipliers as they are.
#include <Render/AsShotMultipliers.h>
#include <Render/AutomaticWhiteBalance.h>

#include <DngFixtures.h>
#include <Dravik/DVKRawDevelop.h>

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace {

using render::asShotMultipliers;
using tests::helpers::Rational;

// What the develop object hands out for a DNG whose as-shot neutral is
// `thousandths` / 1000.
simd_float4 developedBalance(const std::array<std::uint32_t, 3>& thousandths) {
    tests::helpers::DngDescription d = tests::helpers::bayerDng();
    d.asShotNeutral = std::vector<Rational>{{thousandths[0], 1000}, {thousandths[1], 1000}, {thousandths[2], 1000}};
    DVKRawDevelop develop;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(tests::helpers::writeDng(d));
    if (!develop.setupWithRawData(bytes) || develop.unpack() == nullptr) ADD_FAILURE() << "the fixture did not unpack";
    return develop.whiteBalance();
}

TEST(AsShotMultipliers, OfADngAreTheInverseNeutralOverItsGreen) {
    // Neutrals normalised to green and not: converters write greens of 0.42,
    // 0.93, 0.61 and above 1 as well.
    const std::array<std::uint32_t, 3> neutrals[] = {
        {500, 1000, 800}, {210, 420, 336}, {465, 930, 744}, {305, 610, 488},
        {420, 930, 610},  {1000, 1000, 1000}, {1300, 1700, 900}, {90, 250, 1000},
    };
    for (const auto& n : neutrals) {
        const simd_float4 lanes = developedBalance(n);
        ASSERT_TRUE(render::holdsAsShotBalance(lanes));
        const simd_float4 m = asShotMultipliers(lanes);
        const double red = static_cast<double>(n[1]) / n[0], blue = static_cast<double>(n[1]) / n[2];
        const std::string label = std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(n[2]);
        EXPECT_NEAR(m[0], red, red * 1e-6) << label;
        EXPECT_EQ(m[1], 1.0f) << label;
        EXPECT_NEAR(m[2], blue, blue * 1e-6) << label;
        EXPECT_EQ(m[3], 1.0f) << label;
    }
}

TEST(AsShotMultipliers, KeepMultipliersThatAreAlreadyOverGreen) {
    // Other files' lanes (a second green or fourth colour of its own), and
    // what a host sets through updateWhiteBalance.
    // The develop object's fixed default for four-colour cameras without an
    // as-shot red or blue is a set of multipliers green included.
    for (const simd_float4 lanes : {simd_float4{{2.17f, 1, 1.45f, 1}}, simd_float4{{2.17f, 1, 1.45f, 1.1f}},
                                    simd_float4{{0.8f, 1, 2.2f, 0}},
                                    simd_float4{{2.1069958f, 1.04f, 1.3212904f, 1.04f}}})
        EXPECT_EQ(asShotMultipliers(lanes), lanes) << lanes[0] << " " << lanes[2] << " " << lanes[3];
}

TEST(AsShotMultipliers, LeaveLanesThatHoldNoBalanceForTheCallerToRefuse) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const simd_float4 lanes : {simd_float4{{2, 0, 1.25f, 0}}, simd_float4{{2, -1, 1.25f, -1}}}) {
        EXPECT_EQ(asShotMultipliers(lanes), lanes);
        EXPECT_FALSE(render::holdsAsShotBalance(asShotMultipliers(lanes)));
    }
    const simd_float4 noGreen = asShotMultipliers(simd_float4{{2, nan, 1.25f, nan}});
    EXPECT_FALSE(render::holdsAsShotBalance(noGreen));
}

}  // namespace
