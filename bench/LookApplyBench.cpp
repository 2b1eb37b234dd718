// The look transform's time per pixel (it runs on every pixel of the
// picture), against the sRGB encoding through the road's table on the same
// pixels, which every rendering already pays.
#include "ColourSpace.h"
#include "Look.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kPixels = 1 << 20;

// Scene-linear pixels over 12 stops, of every saturation, as a picture has them.
const std::vector<float>& scenePixels() {
    static const std::vector<float> pixels = [] {
        std::vector<float> v(kPixels * 3);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (std::size_t i = 0; i < kPixels; ++i) {
            const float light = std::exp2(-10.0f + 12.0f * unit(random));
            for (int c = 0; c < 3; ++c) v[i * 3 + c] = light * (0.3f + 0.7f * unit(random));
        }
        return v;
    }();
    return pixels;
}

void runLook(benchmark::State& state, const render::LookParameters& look) {
    const render::LookTransform transform(look);
    // In place, again and again: after the first pass the pixels are display
    // values, which cost the same per pixel (no branch depends on the value
    // but black's), and no copy is timed with the look.
    std::vector<float> work = scenePixels();
    for (auto _ : state) {
        transform.apply(work.data(), kPixels);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
}

void BM_StandardLook(benchmark::State& state) { runLook(state, render::standardLook(0.5f)); }

// A fitted look's numbers: saturation over 1 (the gamut limit's divisions) and a balance.
void BM_CameraLook(benchmark::State& state) {
    render::LookParameters look = render::standardLook(1.2f);
    look.saturation = 1.2f;
    look.redBalance = 1.1f;
    look.blueBalance = 0.9f;
    runLook(state, look);
}

void BM_SrgbEncode(benchmark::State& state) {
    const std::uint8_t* table = render::srgbTable();
    const std::vector<float>& pixels = scenePixels();
    std::vector<std::uint8_t> out(pixels.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = render::srgbByte(table, pixels[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
}

BENCHMARK(BM_StandardLook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraLook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrgbEncode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
