// Files without an as-shot balance: grey-world multipliers from the picture,
// blown blocks left out, and a neutral rendering with them.
#include "RenderFixture.h"
#include "SyntheticPictures.h"

#include <Render/AutomaticWhiteBalance.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace render;
using namespace tests::render;

using tests::helpers::BlackLevel;
using tests::helpers::DngDescription;

constexpr std::uint16_t kBlack = 256;
constexpr std::uint16_t kWhite = 4095;

std::uint16_t raw(double level, std::uint16_t black) {
    return static_cast<std::uint16_t>(black + level * (kWhite - black) + 0.5);
}

// Grey 0.18 seen by a camera whose red reads half and blue 0.8 of green, with
// no as-shot neutral, and one 8 x 8 block blown out in a strong red that would
// pull a plain average far off.
DngDescription greyUnderCastWithoutBalance(DngDescription d) {
    const std::uint16_t black = d.samplesPerPixel == 1 ? kBlack : 0;
    if (black != 0) d.blackLevel = BlackLevel{{}, {black}};
    d.whiteLevel = kWhite;
    d.asShotNeutral.reset();
    d.samples = patchSamples(d, {raw(0.18 * 0.5, black), raw(0.18, black), raw(0.18 * 0.8, black)}, 16, 16, 8, 8,
                             {kWhite, raw(0.5, black), raw(0.05, black)});
    return d;
}

struct Unpacked {
    DVKRawDevelop develop;
    const std::uint16_t* sensor = nullptr;

    explicit Unpacked(const DngDescription& description) {
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(tests::helpers::writeDng(description));
        if (develop.setupWithRawData(bytes)) sensor = develop.unpack();
    }
};

struct CastCase {
    const char* name;
    DngDescription description;
    friend void PrintTo(const CastCase& c, std::ostream* os) { *os << c.name; }
};

class GreyWorld : public RenderTest, public ::testing::WithParamInterface<CastCase> {};

TEST_P(GreyWorld, BalancesTheCastAwayAndRendersGrey) {
    const DngDescription description = greyUnderCastWithoutBalance(GetParam().description);
    Unpacked file(description);
    ASSERT_NE(file.sensor, nullptr);
    EXPECT_FALSE(holdsAsShotBalance(file.develop.whiteBalance())) << "the fixture must hold no as-shot balance";

    const simd_float4 m = greyWorldMultipliers(file.develop, file.sensor);
    EXPECT_NEAR(m[0], 2.0f, 0.01f);
    EXPECT_EQ(m[1], 1.0f);
    EXPECT_NEAR(m[2], 1.25f, 0.01f);
    EXPECT_NEAR(m[3], 1.0f, 0.01f);

    const auto rendering = render(description, std::nullopt, m);
    ASSERT_TRUE(rendering.outcome.ok) << rendering.outcome.error;
    // Grey 0.18 (sRGB 118) away from the blown block and the pixels its colour bleeds into.
    const PngPicture& picture = *rendering.picture;
    for (std::uint32_t y : {2u, 8u, 30u, 40u})
        for (std::uint32_t x : {2u, 8u, 40u, 60u})
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(picture.pixel(x, y)[c], 118, 1) << x << "," << y << " channel " << c;
}

INSTANTIATE_TEST_SUITE_P(Sensors, GreyWorld,
                         ::testing::Values(CastCase{"bayer", tests::helpers::bayerDng()},
                                           CastCase{"xtrans", tests::helpers::xtransDng()},
                                           CastCase{"fourChannels", tests::helpers::linearRgbDng()}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(GreyWorldMultipliers, NeedNoBalanceOrCannotFindOne) {
    // A monochrome sensor takes no balance.
    DngDescription mono = greyUnderCastWithoutBalance(tests::helpers::monochromeDng());
    Unpacked monochrome(mono);
    ASSERT_NE(monochrome.sensor, nullptr);
    EXPECT_EQ(greyWorldMultipliers(monochrome.develop, monochrome.sensor), (simd_float4{{1, 1, 1, 1}}));

    // A picture blown out everywhere has no block to average: no cast is invented.
    DngDescription blown = tests::helpers::bayerDng();
    blown.whiteLevel = kWhite;
    blown.samples = uniformSamples(blown, {kWhite, kWhite, kWhite});
    Unpacked white(blown);
    ASSERT_NE(white.sensor, nullptr);
    EXPECT_EQ(greyWorldMultipliers(white.develop, white.sensor), (simd_float4{{1, 1, 1, 1}}));
}

TEST(AsShotBalance, IsHeldOnlyWhenRedGreenAndBlueArePositiveNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(holdsAsShotBalance(simd_float4{{2.17f, 1, 1.45f, 1}}));
    EXPECT_TRUE(holdsAsShotBalance(simd_float4{{2.17f, 1, 1.45f, 0}}));  // the second green may be missing
    for (const simd_float4 missing : {simd_float4{{-1.0244f, 1, 1.0315f, 1}}, simd_float4{{0, 0, 0, 0}},
                                      simd_float4{{nan, 1, 1, 1}}, simd_float4{{1, inf, 1, 1}}, simd_float4{{1, 1, -0.5f, 1}}})
        EXPECT_FALSE(holdsAsShotBalance(missing)) << missing[0] << " " << missing[1] << " " << missing[2];
}

}  // namespace
