// Raw file bytes through the develop object: open in place, unpack, reload the
// auxiliary data, run every white-balance conversion on what the file says,
// and write its embedded preview and companion to a scratch path.

#include "FuzzSupport.h"

#include <Dravik/DVKRawDevelop.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace {

// Larger inputs are passed over; raw files of interest to the decoder's
// parsers are far smaller.
constexpr std::size_t kMaxInput = 10u << 20;

void exerciseWhiteBalance(const DVKRawDevelop& develop) {
    const simd_float4 asShot = develop.whiteBalance();
    const simd_float2 temperature = develop.kelvinTemperatureFromWhiteBalanceMultiplier(asShot);
    (void)develop.whiteBalanceMultiplierFromKelvinTemperature(temperature[0], temperature[1]);
    (void)develop.whiteBalanceMultiplierFromKelvinTemperature(5000, 1);
    (void)develop.kelvinTemperatureFromRGBColor(asShot);
    (void)develop.AWBMultiplierFromGrayRGB(asShot);
}

void checkLayout(const DVKRawDevelop& develop) {
    FUZZ_CHECK(develop.cfaData().size() == 256, "cfaData is the 16x16 table");
    FUZZ_CHECK(develop.xtransData().size() == 36, "xtransData is the 6x6 table");
    const std::int32_t type = develop.rawDataType();
    FUZZ_CHECK(type >= 0 && type <= 2, "rawDataType names a buffer kind");
    FUZZ_CHECK(develop.flipped() == 0 || develop.flipped() == 1, "flipped is a flag");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    static const std::filesystem::path preview = fuzz::scratchDirectory() / "preview.jpg";

    DVKRawDevelop develop;
    if (!develop.setupWithRawData(data, size)) return 0;
    // Before unpacking: the preview path and the conversions without matrices.
    develop.saveEmbeddedJPEG(preview.string());
    exerciseWhiteBalance(develop);

    if (const std::uint16_t* samples = develop.unpack()) {
        checkLayout(develop);
        // The buffer must hold the frame the layout describes: read its last sample.
        const std::uint64_t perPixel = develop.rawDataType() == 2 ? 4 : 1;
        const std::uint64_t count = develop.rawWidth() * develop.rawHeight() * perPixel;
        if (count > 0) {
            volatile std::uint16_t last = samples[count - 1];
            (void)last;
        }
    }
    develop.loadAuxiliary();
    exerciseWhiteBalance(develop);
    develop.cleanup();
    return 0;
}
