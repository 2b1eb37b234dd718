// Lens lookup by the names cameras write, in our archive and in lensfun's own
// library, both on lensfun's installed database.
//
// warm: the catalogue exists (our archive on disk, lensfun's database loaded);
//       one iteration looks up every name once.
// cold: one iteration opens the catalogue from nothing and looks up one name;
//       for lensfun that is lfDatabase::Load() and FindLenses().
// Our lookup reads the archive afresh on every call by design, so warm differs
// from cold only by the file already being in the page cache.
//
// Run with --benchmark_repetitions=N: the summary compares the medians.

#include <Common/ScratchDirectory.h>
#include <LensfunImport/LensfunImport.h>
#include <Lenticor/LTLenticor.h>

#include <benchmark/benchmark.h>
#include <lensfun.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace {

struct LensName {
    const char* maker;
    const char* model;
};

// As cameras write them into their raw files (EXIF LensMake / LensModel).
constexpr LensName kNames[] = {
    {"Canon", "EF-S 18-55mm f/3.5-5.6"},
    {"Canon", "EF-S18-55mm f/3.5-5.6 IS STM"},
    {"Canon", "EF24-105mm f/4L IS USM"},
    {"Canon", "EF50mm f/1.8 STM"},
    {"Canon", "EF70-200mm f/2.8L IS II USM"},
    {"Canon", "EF-S10-22mm f/3.5-4.5 USM"},
    {"Canon", "EF100mm f/2.8L Macro IS USM"},
    {"Nikon", "AF-S DX Zoom-Nikkor 18-55mm f/3.5-5.6G VR"},
    {"Nikon", "AF-S Nikkor 50mm f/1.8G"},
    {"Nikon", "AF-S Nikkor 24-70mm f/2.8G ED"},
    {"Sony", "FE 28-70mm F3.5-5.6 OSS"},
    {"Sony", "E 18-55mm F3.5-5.6 OSS"},
    {"Sony", "FE 50mm F1.8"},
    {"Fujifilm", "XF18-55mmF2.8-4 R LM OIS"},
    {"Fujifilm", "XF35mmF1.4 R"},
    {"Olympus", "OLYMPUS M.12-40mm F2.8"},
    {"Olympus", "OLYMPUS M.14-42mm F3.5-5.6 II R"},
    {"Panasonic", "LUMIX G VARIO 14-42/F3.5-5.6 II"},
    {"Panasonic", "LEICA DG SUMMILUX 25/F1.4"},
    {"Sigma", "17-50mm F2.8 EX DC OS HSM"},
    {"Tamron", "SP 24-70mm F/2.8 Di VC USD A007"},
    {"Pentax", "smc PENTAX-DA 18-55mm F3.5-5.6 AL WR"},
};
constexpr std::size_t kNameCount = std::size(kNames);

std::string gArchivePath; // written by main before any benchmark runs

void WarmLenticor(benchmark::State& state) {
    const LTLenticor catalogue(gArchivePath);
    for (auto _ : state)
        for (const LensName& name : kNames) {
            auto lens = catalogue.findLensWithLensMaker(name.maker, name.model);
            benchmark::DoNotOptimize(lens);
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNameCount));
}

void WarmLensfun(benchmark::State& state) {
    lfDatabase database;
    if (database.Load() != LF_NO_ERROR) state.SkipWithError("lfDatabase::Load failed");
    for (auto _ : state)
        for (const LensName& name : kNames) {
            const lfLens** found = database.FindLenses(nullptr, name.maker, name.model);
            benchmark::DoNotOptimize(found);
            lf_free(found);
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNameCount));
}

void ColdLenticor(benchmark::State& state) {
    std::size_t next = 0;
    for (auto _ : state) {
        const LensName& name = kNames[next++ % kNameCount];
        const LTLenticor catalogue(gArchivePath);
        auto lens = catalogue.findLensWithLensMaker(name.maker, name.model);
        benchmark::DoNotOptimize(lens);
    }
}

void ColdLensfun(benchmark::State& state) {
    std::size_t next = 0;
    for (auto _ : state) {
        const LensName& name = kNames[next++ % kNameCount];
        lfDatabase database;
        if (database.Load() != LF_NO_ERROR) state.SkipWithError("lfDatabase::Load failed");
        const lfLens** found = database.FindLenses(nullptr, name.maker, name.model);
        benchmark::DoNotOptimize(found);
        lf_free(found);
    }
}

BENCHMARK(WarmLenticor)->Unit(benchmark::kMicrosecond);
BENCHMARK(WarmLensfun)->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdLenticor)->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdLensfun)->Unit(benchmark::kMicrosecond);

// The console report, then one summary of the medians (or of the single runs
// when there are no repetitions) with the ratios against lensfun.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            const double microseconds = run.GetAdjustedRealTime() * toMicroseconds(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") medians_[name] = microseconds;
            else if (run.run_type == Run::RT_Iteration) single_[name] = microseconds;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto time = [&](const std::string& name) {
            const auto median = medians_.find(name);
            if (median != medians_.end()) return median->second;
            const auto single = single_.find(name);
            return single != single_.end() ? single->second : 0.0;
        };
        const char* what = medians_.empty() ? "single runs" : "medians";
        const double warmOurs = time("WarmLenticor"), warmTheirs = time("WarmLensfun");
        const double coldOurs = time("ColdLenticor"), coldTheirs = time("ColdLensfun");
        if (warmOurs > 0 && warmTheirs > 0)
            std::printf("summary (%s): warm, %zu lookups: ours %.1f us, lensfun %.1f us, ours/lensfun %.2f "
                        "(target at most 2)\n",
                        what, kNameCount, warmOurs, warmTheirs, warmOurs / warmTheirs);
        if (coldOurs > 0 && coldTheirs > 0)
            std::printf("summary (%s): cold, open + 1 lookup: ours %.1f us, lensfun %.1f us, ours/lensfun %.4f, "
                        "%.0fx faster (target at least 20x)\n",
                        what, coldOurs, coldTheirs, coldOurs / coldTheirs, coldTheirs / coldOurs);
    }

private:
    static double toMicroseconds(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-3;
        case benchmark::kMicrosecond: return 1.0;
        case benchmark::kMillisecond: return 1e3;
        case benchmark::kSecond: return 1e6;
        }
        return 1.0;
    }

    std::map<std::string, double> medians_;
    std::map<std::string, double> single_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The archive of lensfun's database, in a scratch directory removed at the end.
    std::optional<common::ScratchDirectory> scratch;
    try {
        scratch.emplace("lenticor-bench");
    } catch (const std::system_error& error) {
        std::cerr << "lenticor_lookup_bench: " << error.what() << '\n';
        return 1;
    }
    const std::string archive = (scratch->path() / "lensfun.lca").string();
    const auto imported = lenticor::import::importLensfunDirectory(lenticor::import::kDefaultLensfunDirectory);
    if (imported.failure) {
        std::cerr << "lenticor_lookup_bench: " << imported.failure->text() << '\n';
        return 1;
    }
    const LTArchiveOutcome outcome = LTLenticor(archive).archiveLensesWithOutcome(imported.database.lenses);
    if (!outcome.written()) {
        std::cerr << "lenticor_lookup_bench: " << outcome.message << '\n';
        return 1;
    }
    gArchivePath = archive;
    std::cout << "archive of " << imported.database.lenses.size() << " lenses from "
              << lenticor::import::kDefaultLensfunDirectory.string() << '\n';

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
