// The import of a catalogue ten times the size of lensfun's installed
// database, ours against lensfun's own loader, on the same files in one run.
//
// The catalogue: every *.xml file of the database copied ten times, each copy
// with its untranslated lens and camera models renamed ("R3 EF50mm f/1.8
// STM"), so that the copies are distinct lenses (about 11,700 in 540 files).
//
// ours:    what `lenticor import DIR -o ARCHIVE` does: list, parse, convert
//          and write the archive (flushed to disk).
// lensfun: lfDatabase::LoadDirectory on the same directory.
//
// The import reads each file once and finds every lens's line by a binary
// search; it once rescanned the file for each lens (20,000 lenses in one file
// took 28.7 s), which this benchmark would show as a ratio far above 1.
//
//   build/bench/bench/lenticor_import_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <Common/ScratchDirectory.h>
#include <LensfunImport/LensfunImport.h>
#include <Lenticor/LTLenticor.h>

#include <benchmark/benchmark.h>
#include <lensfun.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr int kCopies = 10;

fs::path gCatalogue;  // written by main before any benchmark runs
fs::path gArchive;

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The database's files ten times over in `directory`, models renamed per copy.
std::size_t writeTenfoldCatalogue(const fs::path& database, const fs::path& directory) {
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(database)) {
        if (entry.path().extension() != ".xml") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (int copy = 0; copy < kCopies; ++copy) {
            const std::string prefix = "R" + std::to_string(copy) + " ";
            std::ofstream out(directory / (std::to_string(copy) + "-" + entry.path().filename().string()),
                              std::ios::binary);
            out << replacedAll(text, "<model>", "<model>" + prefix);
            ++files;
        }
    }
    return files;
}

void ImportLenticor(benchmark::State& state) {
    std::size_t lenses = 0;
    for (auto _ : state) {
        const auto imported = lenticor::import::importLensfunDirectory(gCatalogue);
        if (imported.failure) {
            state.SkipWithError(imported.failure->text().c_str());
            return;
        }
        const LTArchiveOutcome outcome = LTLenticor(gArchive.string()).archiveLensesWithOutcome(imported.database.lenses);
        if (!outcome.written()) {
            state.SkipWithError(outcome.message.c_str());
            return;
        }
        lenses = imported.database.lenses.size();
    }
    state.counters["lenses"] = static_cast<double>(lenses);
}

void LoadLensfun(benchmark::State& state) {
    for (auto _ : state) {
        lfDatabase database;
        if (!database.LoadDirectory(gCatalogue.c_str())) {
            state.SkipWithError("lfDatabase::LoadDirectory failed");
            return;
        }
        benchmark::DoNotOptimize(database.GetLenses());
    }
}

BENCHMARK(ImportLenticor)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLensfun)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::optional<common::ScratchDirectory> scratch;
    try {
        scratch.emplace("lenticor-import-bench");
        gCatalogue = scratch->path() / "catalogue";
        fs::create_directory(gCatalogue);
    } catch (const std::exception& error) {
        std::cerr << "lenticor_import_bench: " << error.what() << '\n';
        return 1;
    }
    gArchive = scratch->path() / "lenses.lca";
    const std::size_t files = writeTenfoldCatalogue(lenticor::import::kDefaultLensfunDirectory, gCatalogue);
    if (files == 0) {
        std::cerr << "lenticor_import_bench: no database files in " << lenticor::import::kDefaultLensfunDirectory
                  << " (liblensfun-data-v1)\n";
        return 1;
    }
    std::cout << "catalogue of " << files << " files: lensfun's database ten times over\n";

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
