// A program of another project, built against an installed Dravik and Lenticor
// only: opens a raw file, unpacks it and finds the lens it was shot with in a
// lens archive. Prints what it found; exits 1 when a step fails.
//
// Usage: consume RAW ARCHIVE

#include <Dravik/Dravik.h>
#include <Lenticor/Lenticor.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

namespace {

int fail(const std::string& message) {
    std::cerr << "consume: " << message << '\n';
    return 1;
}

// The brightest sample of the visible area: real sensor data lies above the
// black level.
std::uint16_t brightestVisibleSample(const DVKRawDevelop& develop, const std::uint16_t* samples) {
    std::uint16_t brightest = 0;
    for (std::uint64_t row = 0; row < develop.imageHeight(); ++row) {
        const std::uint16_t* line = samples + (develop.marginTop() + row) * develop.rawWidth() + develop.marginLeft();
        brightest = std::max(brightest, *std::max_element(line, line + develop.imageWidth()));
    }
    return brightest;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: consume RAW ARCHIVE");
    const std::string raw = argv[1];
    const std::string archive = argv[2];
    std::cout << "libraries: " << DravikVersionNumber << ' ' << LenticorVersionNumber << '\n';

    DVKRawDevelop develop;
    if (!develop.setupWithRawFile(raw)) return fail("cannot open " + raw);
    const std::uint16_t* samples = develop.unpack();
    if (samples == nullptr || develop.rawDataType() != 0) return fail("cannot unpack a mosaic from " + raw);
    std::cout << "camera: " << develop.deviceMaker().value_or("") << ' ' << develop.deviceModel().value_or("")
              << '\n';
    std::cout << "sensor: " << develop.rawWidth() << " x " << develop.rawHeight() << ", visible "
              << develop.imageWidth() << " x " << develop.imageHeight() << '\n';
    const std::uint16_t brightest = brightestVisibleSample(develop, samples);
    if (brightest <= develop.cblack()[0]) return fail("no sensor data above the black level in " + raw);

    const auto matcher = LTLensMatcher::open(archive);
    if (!matcher) return fail("cannot read the lens archive " + archive);
    const float focal = develop.focalLen() > 0 ? develop.focalLen() : develop.focal();
    const LTMatchResult result = matcher->match({develop.deviceMaker().value_or(""),
                                                 develop.deviceModel().value_or(""),
                                                 develop.lensMake().value_or(""),
                                                 develop.lensModel().value_or(""), focal, develop.aperture()});
    if (!result.match) return fail("no lens found: " + result.reason);
    std::cout << "lens: " << result.match->lens.model().value_or("") << '\n';
    develop.cleanup();
    return 0;
}
