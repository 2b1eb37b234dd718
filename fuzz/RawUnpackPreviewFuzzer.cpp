// Raw file bytes unpacked, then asked for their preview, then every sample of
// the sensor buffer read: the buffer unpack() hands out must stay whole until
// cleanup(), whatever becomes of the preview (a decoder that fails on a preview
// frees what it holds). Under ASan a read of freed memory is a crash.

#include "FuzzSupport.h"

#include <Dravik/DVKRawDevelop.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace {

constexpr std::size_t kMaxInput = 10u << 20;

// Every sample of the buffer the layout describes, summed so that no read is
// left out.
std::uint64_t sumOfSamples(const DVKRawDevelop& develop, const std::uint16_t* samples) {
    const std::uint64_t perPixel = develop.rawDataType() == 2 ? 4 : 1;
    const std::uint64_t count = develop.rawWidth() * develop.rawHeight() * perPixel;
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < count; ++i) sum += samples[i];
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    static const std::filesystem::path preview = fuzz::scratchDirectory() / "unpacked-preview.jpg";

    DVKRawDevelop develop;
    if (!develop.setupWithRawData(data, size)) return 0;
    const std::uint16_t* samples = develop.unpack();
    if (samples == nullptr) return 0;
    FUZZ_CHECK(develop.sensorDataReport().status != DVKSensorDataStatus::NotUnpacked,
               "an unpacked buffer comes with its report");
    const std::uint64_t before = sumOfSamples(develop, samples);

    develop.saveEmbeddedJPEG(preview.string());
    develop.saveEmbeddedJPEG(preview.string());  // the second is refused: nothing freed either
    const std::uint64_t after = sumOfSamples(develop, samples);
    FUZZ_CHECK(before == after, "a preview leaves the sensor buffer as unpack() returned it");
    develop.cleanup();
    return 0;
}
