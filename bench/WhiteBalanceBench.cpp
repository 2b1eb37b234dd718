// Time per call of the white-balance conversions, each call computed afresh.
// Goals: spectral conversions within 20 us per call, display ones within 2 us.
//
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/bench/dravik_wb_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <Dravik/ColorTemperature.h>
#include <Dravik/DVKRawDevelop.h>

#include <benchmark/benchmark.h>

namespace {

// Bounds of a fresh develop object.
constexpr float kLowT = 3200;
constexpr float kHighT = 12000;
constexpr float kLowTint = 0.5f;
constexpr float kHighTint = 1.5f;

// A four-channel camera whose second green repeats the first; any invertible
// matrix costs the same.
constexpr float kCamFromXYZ[4][3] = {{0.9f, -0.3f, -0.1f}, {-0.4f, 1.2f, 0.2f}, {0.0f, 0.2f, 0.6f}, {-0.4f, 1.2f, 0.2f}};

// Temperatures of the arguments: 3300 K searches mostly blackbody references,
// 5000 K and 9000 K mostly daylight ones.
void temperatures(benchmark::internal::Benchmark* bench) {
    // All three lie inside the 3200 to 12000 bounds handed to the conversions, 3300 only 100 K
    // above the lower one. A changed bound has to keep them inside, or the benchmarks would time
    // out-of-range input instead of a search.
    for (int t : {3300, 5000, 9000}) bench->Arg(t);
}

// Loading a camera matrix is what sets this object apart from linearDevelop, which sets raw data
// type 2 and loads none.
DVKRawDevelop cameraDevelop() {
    DVKRawDevelop develop;
    develop.updateConversionMatrixWithCam2XYZ(kCamFromXYZ);
    return develop;
}

DVKRawDevelop linearDevelop() {
    DVKRawDevelop develop;
    develop.updateRawDataType(2);
    return develop;
}

// Supplies mul2temp with multipliers made by the forward conversion at the wanted temperature, so
// the timed search starts from input that belongs to that temperature rather than from arbitrary
// numbers.
simd_float4 cameraMultipliers(const DVKRawDevelop& develop, double temperature) {
    return develop.whiteBalanceMultiplierFromKelvinTemperature(static_cast<float>(temperature), 1);
}

// Times the search from multipliers back to temperature and tint. The develop object only prepares
// the inputs; the free function is called directly, so the object's own overhead stays out of the
// figure.
void BM_mul2temp(benchmark::State& state) {
    const DVKRawDevelop develop = cameraDevelop();
    const simd_float4 lanes = cameraMultipliers(develop, static_cast<double>(state.range(0)));
    float multipliers[4] = {lanes[0], lanes[1], lanes[2], lanes[3]};
    // The inverse matrix is copied into the plain 3 x 4 array that mul2temp is given, ahead of the
    // loop so that the copy is not timed.
    float xyzFromCam[3][4];
    const auto inverse = develop.xyzCam();
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) xyzFromCam[i][k] = inverse[i][k];
    for (auto _ : state) {
        double temperature, tint;
        // Makes the compiler assume the input may have changed, so it can't compute the result
        // once and reuse it across iterations. The same call on each output keeps the work from
        // being dropped as unused.
        benchmark::DoNotOptimize(multipliers);
        mul2temp(multipliers, &temperature, &tint, xyzFromCam, kLowT, kHighT, kLowTint, kHighTint);
        benchmark::DoNotOptimize(temperature);
        benchmark::DoNotOptimize(tint);
    }
}
BENCHMARK(BM_mul2temp)->Apply(temperatures);

// Times the forward direction with the matrix as a plain array, so no develop object is involved.
// The temperature is a variable rather than a constant so that DoNotOptimize can hide its value in
// each iteration.
void BM_temp2mul(benchmark::State& state) {
    float camFromXYZ[4][3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) camFromXYZ[i][j] = kCamFromXYZ[i][j];
    double temperature = static_cast<double>(state.range(0));
    for (auto _ : state) {
        double multipliers[4];
        benchmark::DoNotOptimize(temperature);
        temp2mul(temperature, 1, multipliers, camFromXYZ, kLowT, kHighT);
        benchmark::DoNotOptimize(multipliers);
    }
}
BENCHMARK(BM_temp2mul)->Apply(temperatures);

void BM_rgb2temp(benchmark::State& state) {
    // Warm, neutral and cool sRGB colours.
    const double colours[3][3] = {{1, 0.8, 0.6}, {1, 1, 1}, {0.8, 0.9, 1}};
    // The benchmark argument is a row index into the table, copied out here so the lookup is not
    // part of the timed loop.
    double colour[3] = {colours[state.range(0)][0], colours[state.range(0)][1], colours[state.range(0)][2]};
    for (auto _ : state) {
        double temperature, tint;
        benchmark::DoNotOptimize(colour);
        rgb2temp(colour, &temperature, &tint, kLowT, kHighT, kLowTint, kHighTint);
        benchmark::DoNotOptimize(temperature);
        benchmark::DoNotOptimize(tint);
    }
}
// DenseRange includes both ends, so 0, 1 and 2 each run once, one per row. A row added to the
// table needs the upper end raised, and an end past the last row would read outside the array.
BENCHMARK(BM_rgb2temp)->DenseRange(0, 2);

// Takes three multipliers and no matrix, unlike mul2temp, which is why a single fixed input is
// registered without arguments.
void BM_mul2temp_display(benchmark::State& state) {
    float multipliers[3] = {0.87f, 1, 1.14f};
    for (auto _ : state) {
        double temperature, tint;
        benchmark::DoNotOptimize(multipliers);
        mul2temp_display(multipliers, &temperature, &tint, kLowT, kHighT, kLowTint, kHighTint);
        benchmark::DoNotOptimize(temperature);
        benchmark::DoNotOptimize(tint);
    }
}
BENCHMARK(BM_mul2temp_display);

void BM_temp2mul_display(benchmark::State& state) {
    double temperature = 5400;
    for (auto _ : state) {
        double multipliers[3];
        benchmark::DoNotOptimize(temperature);
        // The tint of 1.2 is a literal inside the 0.5 to 1.5 bounds; only the temperature is
        // hidden from the optimiser.
        temp2mul_display(temperature, 1.2, multipliers, kLowT, kHighT, kLowTint, kHighTint);
        benchmark::DoNotOptimize(multipliers);
    }
}
BENCHMARK(BM_temp2mul_display);

void BM_awb_proraw(benchmark::State& state) {
    // A nearly grey colour, with its three channels within 0.05 of each other, as input for a
    // white balance taken from grey.
    double colour[3] = {0.5, 0.52, 0.47};
    for (auto _ : state) {
        double multipliers[3];
        benchmark::DoNotOptimize(colour);
        awb_proraw(colour, multipliers, kLowT, kHighT, kLowTint, kHighTint);
        benchmark::DoNotOptimize(multipliers);
    }
}
BENCHMARK(BM_awb_proraw);

// The develop object's methods: argument 0 is the camera (spectral) path,
// 2 the display path of four-channel raw data.
DVKRawDevelop developFor(std::int64_t rawDataType) { return rawDataType == 2 ? linearDevelop() : cameraDevelop(); }

void BM_kelvinTemperatureFromWhiteBalanceMultiplier(benchmark::State& state) {
    const DVKRawDevelop develop = developFor(state.range(0));
    // Made by the same object that converts them back, so each path gets multipliers of its own
    // kind, and made outside the loop so that only the way back is timed.
    simd_float4 multipliers = develop.whiteBalanceMultiplierFromKelvinTemperature(5000, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(multipliers);
        benchmark::DoNotOptimize(develop.kelvinTemperatureFromWhiteBalanceMultiplier(multipliers));
    }
}
// Argument 2 selects the display path; developFor sends any other value, here 0, to the camera
// path. Both run so that the two costs can be read side by side.
BENCHMARK(BM_kelvinTemperatureFromWhiteBalanceMultiplier)->Arg(0)->Arg(2);

void BM_whiteBalanceMultiplierFromKelvinTemperature(benchmark::State& state) {
    const DVKRawDevelop develop = developFor(state.range(0));
    float temperature = 5000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(temperature);
        // The returned value goes straight into DoNotOptimize, which keeps the call alive without
        // a named result.
        benchmark::DoNotOptimize(develop.whiteBalanceMultiplierFromKelvinTemperature(temperature, 1.1f));
    }
}
BENCHMARK(BM_whiteBalanceMultiplierFromKelvinTemperature)->Arg(0)->Arg(2);

void BM_kelvinTemperatureFromRGBColor(benchmark::State& state) {
    const DVKRawDevelop develop = developFor(state.range(0));
    // Only the first three lanes carry the colour; the fourth is set to 0 so that the vector is
    // fully initialised.
    simd_float4 colour{{0.9f, 0.85f, 0.8f, 0}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(colour);
        benchmark::DoNotOptimize(develop.kelvinTemperatureFromRGBColor(colour));
    }
}
BENCHMARK(BM_kelvinTemperatureFromRGBColor)->Arg(0)->Arg(2);

void BM_AWBMultiplierFromGrayRGB(benchmark::State& state) {
    const DVKRawDevelop develop = developFor(state.range(0));
    simd_float4 colour{{0.5f, 0.52f, 0.47f, 0}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(colour);
        benchmark::DoNotOptimize(develop.AWBMultiplierFromGrayRGB(colour));
    }
}
BENCHMARK(BM_AWBMultiplierFromGrayRGB)->Arg(0)->Arg(2);

} // namespace

BENCHMARK_MAIN();
