/*
 * Builds DNG descriptions by starting from bayerDng and changing a few fields, so a change there
 * reaches nearly all the others. The damaged files are made from finished bytes instead: writeDng
 * produces a valid file, and the first directory then tells where to patch or cut.
 */
#include "DngFixtures.h"

#include "BytePatch.h"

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

// Starts from the monochrome form because the writer rejects a CFA pattern together with three
// samples per pixel.
DngDescription linearRgbDng() {
    DngDescription d = monochromeDng();
    d.samplesPerPixel = 3;
    return d;
}

std::vector<std::uint16_t> rampSamples(std::size_t count) {
    std::vector<std::uint16_t> samples(count);
    // Values run from 100 to 16099, under the white level of 16383, then start again: sample 16000
    // is 100 once more.
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::uint16_t>(100 + i % 16000);
    return samples;
}

namespace {

constexpr std::uint16_t kCompressionTag = 259;
constexpr std::uint16_t kStripOffsetsTag = 273;
constexpr std::uint16_t kStripByteCountsTag = 279;
constexpr std::uint16_t kLosslessJpeg = 7;

} // namespace

DngDescription darkLossyDng() {
    DngDescription d = linearRgbDng();
    d.width = 512;
    d.height = 384;
    d.samples.assign(std::size_t{512} * 384 * 3, 0);
    d.storage = RawStorage::LossyJpeg;
    return d;
}

DngDescription largeBayerDng(RawStorage storage) {
    DngDescription d = bayerDng();
    d.width = 512;
    d.height = 384;
    d.samples = rampSamples(std::size_t{512} * 384);
    d.storage = storage;
    return d;
}

std::vector<std::uint8_t> strippedLosslessDngBytes() {
    std::vector<std::uint8_t> bytes = writeDng(largeBayerDng());
    patchU16(bytes, ifd0ValueOffset(bytes, kCompressionTag), kLosslessJpeg);
    // Cuts where the strip begins, so the directory keeps pointing past the end.
    bytes.resize(ifd0U32(bytes, kStripOffsetsTag));
    return bytes;
}

std::vector<std::uint8_t> cutInTheSensorStrip(std::vector<std::uint8_t> dng) {
    // For 512 x 384 samples of 16 bits, 196608 of 393216 strip bytes remain.
    dng.resize(ifd0U32(dng, kStripOffsetsTag) + ifd0U32(dng, kStripByteCountsTag) / 2);
    return dng;
}

} // namespace tests::helpers
