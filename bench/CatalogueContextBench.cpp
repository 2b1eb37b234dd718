// Reading the companion file of an archive of lensfun's installed database
// (1172 lenses, 883 cameras, 49 mounts), which the matcher does on every
// cold open; its budget is about 0.2 ms.
//
// read:  LTReadCatalogueContext: open, read, check and build the context.
// copy:  a copy of the same context, the floor any format has to pay: the
//        names and lists the result holds, built with nothing to parse.
//
//   build/bench/bench/lenticor_context_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <Common/ScratchDirectory.h>
#include <LensfunImport/LensfunImport.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLenticor.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

std::string gCompanion;  // written by main before any benchmark runs
LTCatalogueContext gContext;

void ReadCompanion(benchmark::State& state) {
    for (auto _ : state) {
        std::optional<LTCatalogueContext> context = LTReadCatalogueContext(gCompanion);
        if (!context) {
            state.SkipWithError("the companion does not read");
            return;
        }
        benchmark::DoNotOptimize(context);
        state.PauseTiming();  // the matcher keeps its context: freeing it is not what a read costs
        context.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(gCompanion));
}

void CopyContext(benchmark::State& state) {
    for (auto _ : state) {
        std::optional<LTCatalogueContext> copy = gContext;
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(ReadCompanion)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyContext)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    auto imported = lenticor::import::importLensfunDirectory(lenticor::import::kDefaultLensfunDirectory);
    if (imported.failure) {
        std::cerr << "lenticor_context_bench: " << imported.failure->text() << '\n';
        return 1;
    }
    gContext = std::move(imported.database.context);
    std::optional<common::ScratchDirectory> scratch;
    try {
        scratch.emplace("lenticor-context-bench", common::inMemoryScratchBase());
    } catch (const std::exception& error) {
        std::cerr << "lenticor_context_bench: " << error.what() << '\n';
        return 1;
    }
    // The companion is bound to an archive, which this benchmark does not read.
    const std::string archive = (scratch->path() / "lenses.ltarchive").string();
    gCompanion = LTCatalogueContextPath(archive);
    const LTArchiveOutcome written = LTLenticor(archive).archiveLensesWithOutcome({}).written()
                                         ? LTWriteCatalogueContextFor(archive, gContext)
                                         : LTArchiveOutcome{LTArchiveStatus::WriteFailed, "cannot write " + archive, {}};
    if (!written.written()) {
        std::cerr << "lenticor_context_bench: " << written.message << '\n';
        return 1;
    }
    std::cout << "companion of " << gContext.lenses.size() << " lenses, " << gContext.cameras.size() << " cameras, "
              << gContext.mounts.size() << " mounts\n";

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
