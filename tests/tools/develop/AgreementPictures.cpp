/*
 * Reads binary netpbm and PNG files into RgbPicture, and returns nothing when reading fails.
 * readNetpbm takes the header's numbers through headerNumber, then the samples in one block, and
 * widens grey to three channels.
 */
#include "AgreementPictures.h"

#include "PngPicture.h"

#include <cctype>
#include <fstream>
#include <istream>
#include <limits>
#include <utility>

namespace tests::tools::develop {

namespace {

// The next header number, past white space and comments ("#" to the end of the line).
std::optional<std::uint32_t> headerNumber(std::istream& in) {
    // Peeking leaves the first character of the number in the stream for the extraction below.
    for (int c = in.peek(); c != EOF; c = in.peek()) {
        if (c == '#') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        } else if (std::isspace(c)) {
            in.get();
        } else {
            break;
        }
    }
    std::uint32_t value = 0;
    if (!(in >> value)) return std::nullopt;
    return value;
}

} // namespace

std::optional<RgbPicture> readNetpbm(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[2] = {};
    if (!in.read(magic, 2) || magic[0] != 'P' || (magic[1] != '6' && magic[1] != '5')) return std::nullopt;
    const bool grey = magic[1] == '5';
    // Each initialiser finishes before the next starts, so the numbers are read in the header's
    // order.
    const auto width = headerNumber(in), height = headerNumber(in), maximum = headerNumber(in);
    // One white-space byte ends the header; the converter writes 8 bits to the full 255.
    if (!width || !height || !maximum || *maximum != 255 || !std::isspace(in.get()))
        return std::nullopt;

    // Widened before multiplying, so the product is not cut to 32 bits. A 3x2 picture needs 18
    // bytes in colour and 6 in grey; a shorter file fails the read.
    const std::size_t pixels = static_cast<std::size_t>(*width) * *height;
    std::vector<std::uint8_t> read(pixels * (grey ? 1 : 3));
    if (!in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size()))) return std::nullopt;

    RgbPicture picture{*width, *height, {}};
    if (!grey) {
        picture.samples = std::move(read);
        return picture;
    }
    // Grey sample 5 is repeated at 15, 16 and 17.
    picture.samples.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t c = 0; c < 3; ++c) picture.samples[i * 3 + c] = read[i];
    return picture;
}

std::optional<RgbPicture> readPngPicture(const std::filesystem::path& file) {
    auto png = tests::render::readPng(file);
    if (!png) return std::nullopt;
    // The samples move over unchecked, so they must already be three bytes per pixel.
    return RgbPicture{png->width, png->height, std::move(png->samples)};
}

} // namespace tests::tools::develop
