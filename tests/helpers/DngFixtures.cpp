#include "DngFixtures.h"

namespace tests::helpers {

const std::vector<std::uint8_t> kXTransColours = {1, 1, 0, 1, 1, 2, 1, 1, 2, 1, 1, 0, 2, 0, 1, 0, 2, 1,
                                                  1, 1, 2, 1, 1, 0, 1, 1, 0, 1, 1, 2, 0, 2, 1, 2, 0, 1};

DngDescription bayerDng() {
    DngDescription d;
    d.width = 64;
    d.height = 48;
    d.cfa = CfaPattern::rggb();
    d.make = "Tessera";
    d.model = "Fixture One";
    d.whiteLevel = 16383;
    return d;
}

DngDescription xtransDng() {
    DngDescription d = bayerDng();
    d.cfa = CfaPattern{6, 6, kXTransColours};
    return d;
}

DngDescription monochromeDng() {
    DngDescription d = bayerDng();
    d.cfa.reset();
    return d;
}

DngDescription linearRgbDng() {
    DngDescription d = monochromeDng();
    d.samplesPerPixel = 3;
    return d;
}

std::vector<std::uint16_t> rampSamples(std::size_t count) {
    std::vector<std::uint16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::uint16_t>(100 + i % 16000);
    return samples;
}

} // namespace tests::helpers
