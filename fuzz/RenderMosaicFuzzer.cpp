// A small mosaic of any size, colour pattern, balance and samples, rendered
// with each demosaic and highlight method: nothing read outside what a band
// holds (a crash under ASan), and the same picture on one thread as on three,
// so that every band's pixels are the whole picture's whatever the cut.
//
// Input: width (1 to 48) and height (1 to 512: several bands of every
// method), pattern (four Bayer phases, X-Trans in
// two phases), the demosaic method (an index into the names), highlights
// (reconstruct or clip), three multipliers (1 to 5), then the samples (16 bits
// each, little-endian, repeated to fill the mosaic).

#include "FuzzSupport.h"

#include <DngFixtures.h>
#include <DngWriter.h>

#include <Dravik/DVKRawDevelop.h>
#include <Render/AsShotMultipliers.h>
#include <Render/Demosaic.h>
#include <Render/Render.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tests::helpers;

constexpr std::uint16_t kWhite = 4095;

CfaPattern patternFor(std::uint8_t choice) {
    switch (choice % 6) {
    case 0: return CfaPattern::rggb();
    case 1: return {2, 2, {1, 0, 2, 1}};
    case 2: return {2, 2, {1, 2, 0, 1}};
    case 3: return {2, 2, {2, 1, 1, 0}};
    case 4: return {6, 6, kXTransColours};
    default: {
        // X-Trans entered one row and two columns in.
        CfaPattern shifted{6, 6, std::vector<std::uint8_t>(36)};
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) shifted.colours[r * 6 + c] = kXTransColours[((r + 1) % 6) * 6 + (c + 2) % 6];
        return shifted;
    }
    }
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> methods = render::demosaicMethodNames();
    static const std::filesystem::path one = fuzz::scratchDirectory() / "one-thread.png";
    static const std::filesystem::path three = fuzz::scratchDirectory() / "three-threads.png";

    fuzz::InputReader input({data, size});
    DngDescription d = bayerDng();
    d.width = 1 + input.u8() % 48;
    d.height = 1 + (input.u8() | input.u8() << 8) % 512;
    d.cfa = patternFor(input.u8());
    const std::string& method = methods[input.u8() % methods.size()];
    const auto highlights = input.u8() % 2 == 0 ? render::Highlights::reconstruct : render::Highlights::clip;
    std::vector<Rational> neutral;
    for (int c = 0; c < 3; ++c) neutral.push_back({64, 64u + input.u8()});  // multipliers 1 to 5
    d.asShotNeutral = neutral;
    d.whiteLevel = kWhite;
    const auto rest = input.rest();
    d.samples.resize(static_cast<std::size_t>(d.width) * d.height);
    for (std::size_t i = 0; i < d.samples.size() && rest.size() >= 2; ++i) {
        const std::size_t at = (2 * i) % (rest.size() & ~std::size_t{1});
        d.samples[i] = static_cast<std::uint16_t>(std::min(rest[at] | rest[at + 1] << 8, int{kWhite}));
    }

    DVKRawDevelop develop;
    if (!develop.setupWithRawData(std::make_shared<const std::vector<std::uint8_t>>(writeDng(d)))) return 0;
    const std::uint16_t* sensor = develop.unpack();
    if (sensor == nullptr) return 0;

    render::RenderRequest request;
    request.develop = &develop;
    request.sensor = sensor;
    request.whiteBalance = render::asShotMultipliers(develop.whiteBalance());
    request.demosaic = method;
    request.highlights = highlights;
    request.threads = 1;
    const render::RenderOutcome single = render::renderToPng(request, one.string());
    request.threads = 3;
    const render::RenderOutcome several = render::renderToPng(request, three.string());
    FUZZ_CHECK(single.ok == several.ok, "the rendering succeeds or fails whatever the threads");
    FUZZ_CHECK(single.error == several.error, "the same reason whatever the threads");
    if (single.ok) FUZZ_CHECK(fileBytes(one) == fileBytes(three), "the same picture on one thread as on three");
    return 0;
}
