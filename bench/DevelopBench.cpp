// Setup + unpack through the develop object against the bare decoder
// (open_file + unpack) on the same files, in one run: the genuine CR2 of
// rawtran-doc and synthetic 24 and 60 megapixel DNGs. Goals: at most 1.02x the
// decoder's time and at most 1 MiB more peak memory.
//
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/bench/dravik_develop_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "SyntheticDng.h"

#include <Common/ScratchDirectory.h>
#include <Dravik/DVKRawDevelop.h>

#include <libraw/libraw.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string name;
    fs::path path;
};

// Where the synthetic files go; removed with them when the program ends.
const fs::path& scratchDirectory() {
    static const common::ScratchDirectory directory("dravik-develop-bench");
    return directory.path();
}

// A Bayer DNG of width x height with a ramp of sample values.
fs::path syntheticDng(const std::string& name, std::uint32_t width, std::uint32_t height) {
    const fs::path path = scratchDirectory() / name;
    tests::helpers::writeDngFile(bench::syntheticBayerDng(width, height), path);
    return path;
}

const std::vector<Input>& inputs() {
    static const std::vector<Input> all = [] {
        std::vector<Input> list;
        const fs::path cr2 = "/usr/share/doc/rawtran/IMG_5952.CR2";
        if (fs::exists(cr2)) list.push_back({"EOS30D_CR2", cr2});
        list.push_back({"DNG_24MP", syntheticDng("24mp.dng", 6000, 4000)});
        list.push_back({"DNG_60MP", syntheticDng("60mp.dng", 9504, 6336)});
        return list;
    }();
    return all;
}

bool developOnce(const fs::path& path) {
    DVKRawDevelop develop;
    if (!develop.setupWithRawFile(path.string())) return false;
    const std::uint16_t* samples = develop.unpack();
    benchmark::DoNotOptimize(samples);
    return samples != nullptr;
}

bool decodeOnce(const fs::path& path) {
    auto decoder = std::make_unique<LibRaw>(0);
    decoder->set_dataerror_handler(nullptr, nullptr);
    const bool ok = decoder->open_file(path.string().c_str()) == LIBRAW_SUCCESS && decoder->unpack() == LIBRAW_SUCCESS;
    benchmark::DoNotOptimize(decoder->imgdata.rawdata.raw_image);
    decoder->recycle();
    return ok;
}

void BM_DevelopObject(benchmark::State& state, const Input& input) {
    for (auto _ : state)
        if (!developOnce(input.path)) state.SkipWithError("develop failed");
}

void BM_BareDecoder(benchmark::State& state, const Input& input) {
    for (auto _ : state)
        if (!decodeOnce(input.path)) state.SkipWithError("decoder failed");
}

// Peak resident memory (KiB) of a fresh child process that runs `work` once.
long peakKiB(bool (*work)(const fs::path&), const fs::path& path) {
    const pid_t child = ::fork();
    if (child == 0) _exit(work(path) ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// Prints the peak memory of both ways per input; with DEVELOP_BENCH_PEAK_JSON set,
// also writes it there as {"INPUT": {"develop": KiB, "decoder": KiB}, ...} for bench/run.
void printPeakMemory() {
    std::printf("\npeak resident memory of one setup + unpack in a fresh process (KiB)\n");
    std::printf("%-12s %14s %14s %12s\n", "input", "develop", "bare decoder", "difference");
    std::string json = "{";
    for (const Input& input : inputs()) {
        const long develop = peakKiB(developOnce, input.path);
        const long bare = peakKiB(decodeOnce, input.path);
        std::printf("%-12s %14ld %14ld %12ld\n", input.name.c_str(), develop, bare, develop - bare);
        if (json.size() > 1) json += ", ";
        json += "\"" + input.name + "\": {\"develop\": " + std::to_string(develop) + ", \"decoder\": " + std::to_string(bare) + "}";
    }
    json += "}\n";
    if (const char* out = std::getenv("DEVELOP_BENCH_PEAK_JSON")) {
        if (std::FILE* file = std::fopen(out, "w")) {
            std::fputs(json.c_str(), file);
            std::fclose(file);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const Input& input : inputs()) {
        benchmark::RegisterBenchmark(("develop/" + input.name).c_str(), BM_DevelopObject, input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decoder/" + input.name).c_str(), BM_BareDecoder, input)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printPeakMemory();
    return 0;
}
