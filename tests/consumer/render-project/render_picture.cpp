// A program of another project, built against an installed rendering library
// only: opens a raw file, unpacks it and renders it to a PNG through
// render::renderToPng. Prints the rendering's summary and the size the PNG
// file itself declares; exits 1 when a step fails.
//
// Usage: render_picture RAW PNG

#include <Render/AsShotMultipliers.h>
#include <Render/AutomaticWhiteBalance.h>
#include <Render/Render.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int fail(const std::string& message) {
    std::cerr << "render_picture: " << message << '\n';
    return 1;
}

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The picture's size from the PNG's header chunk, which must come first, read
// without a PNG library: the consumer links nothing but the rendering.
bool pngSize(const std::string& path, std::uint32_t& width, std::uint32_t& height) {
    static constexpr std::array<unsigned char, 16> start = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                                            0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    std::array<unsigned char, 24> header{};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (header[i] != start[i]) return false;
    }
    width = bigEndian32(&header[16]);
    height = bigEndian32(&header[20]);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: render_picture RAW PNG");
    const std::string raw = argv[1];
    const std::string png = argv[2];

    DVKRawDevelop develop;
    if (!develop.setupWithRawFile(raw)) return fail("cannot open " + raw);
    render::RenderRequest request;
    request.develop = &develop;
    request.sensor = develop.unpack();
    if (request.sensor == nullptr) return fail("cannot unpack " + raw);
    request.whiteBalance = render::holdsAsShotBalance(develop.whiteBalance())
                               ? render::asShotMultipliers(develop.whiteBalance())
                               : render::greyWorldMultipliers(develop, request.sensor);

    const render::RenderOutcome outcome = render::renderToPng(request, png);
    if (!outcome.ok) return fail("cannot render " + raw + ": " + outcome.error);
    std::cout << "rendered: " << outcome.summary.width << " x " << outcome.summary.height << '\n';
    std::cout << "demosaic: " << outcome.summary.demosaic << '\n';

    std::uint32_t width = 0, height = 0;
    if (!pngSize(png, width, height)) return fail(png + " is not a PNG file");
    std::cout << "png: " << width << " x " << height << '\n';
    develop.cleanup();
    return 0;
}
