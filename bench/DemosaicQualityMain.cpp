// demosaic_quality [RAW...] [--runs N] [--json FILE] [--full-size | --full-size-only]
//
// How well each demosaic method rebuilds real camera pictures: ours (Render's
// demosaicPicture, every method that takes the pattern) against LibRaw's
// converter (dcraw_emu -q 0 1 2 3 4 11 12), in the same run. From each real
// Bayer raw whose sensor data unpacks whole (the camera samples beside the
// checkout and the genuine Canon CR2 when no RAW is given) a ground truth is
// made without interpolation (DemosaicGroundTruth.h), laid out again as an
// RGGB and an X-Trans DNG in a scratch directory of this run, and every
// method's picture of those DNGs is scored against it (CPSNR of the
// sRGB-encoded values, 10-pixel border left out). Times are of the demosaic
// step alone: the wall time of demosaicPicture, and LibRaw's interpolation
// stage between its pre- and post-interpolation hooks, medians of N runs.
// --full-size also times our default and LibRaw's AHD on the original raws
// at their full size (times only); --full-size-only does that alone.

#include "CameraFiles.h"
#include "DemosaicGroundTruth.h"
#include "DemosaicGroundTruthMosaic.h"
#include "DemosaicQualityEvaluation.h"
#include "DemosaicQualityFullSize.h"
#include "DemosaicQualityReport.h"

#include <Common/ScratchDirectory.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> defaultRaws() {
    std::vector<std::string> raws;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tests::helpers::kCameraSamples, ec))
        if (entry.is_regular_file() && entry.path().extension() != ".md") raws.push_back(entry.path().string());
    std::sort(raws.begin(), raws.end());
    if (fs::exists(tests::helpers::kCanonEos30dRaw)) raws.push_back(tests::helpers::kCanonEos30dRaw.string());
    return raws;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> raws;
    std::string json;
    bool fullSize = false, scored = true;
    bench::EvaluationSettings settings;
    settings.cores = std::max(1u, std::thread::hardware_concurrency());
    settings.dcrawEmu = DCRAW_EMU;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--full-size" || arg == "--full-size-only") {
            fullSize = true;
            scored = arg == "--full-size";
        } else if (arg == "--json" && i + 1 < argc) {
            json = argv[++i];
        } else if (arg == "--runs" && i + 1 < argc) {
            const char* text = argv[++i];
            const auto [end, error] = std::from_chars(text, text + std::strlen(text), settings.runs);
            if (error != std::errc{} || *end != '\0' || settings.runs < 1) {
                std::fprintf(stderr, "demosaic_quality: --runs takes a positive number\n");
                return 2;
            }
        } else if (arg.starts_with("-")) {
            std::fprintf(stderr, "usage: demosaic_quality [RAW...] [--runs N] [--json FILE] [--full-size | --full-size-only]\n");
            return 2;
        } else {
            raws.push_back(arg);
        }
    }
    if (raws.empty()) raws = defaultRaws();

    const std::string patternFault = bench::xtransPatternFault(bench::xtransPattern());
    if (!patternFault.empty()) {
        std::fprintf(stderr, "demosaic_quality: the X-Trans pattern is wrong: %s\n", patternFault.c_str());
        return 1;
    }
    const common::ScratchDirectory scratch("demosaic-quality");
    std::printf("demosaic quality: %u cores, median of %d runs, CPSNR of sRGB-encoded values, %u-pixel border out\n",
                settings.cores, settings.runs, bench::kScoreBorder);

    std::vector<bench::FileScores> files;
    for (const std::string& raw : scored ? raws : std::vector<std::string>{}) {
        bench::FileScores file;
        file.path = raw;
        file.name = fs::path(raw).filename().string();
        std::string error;
        auto truth = bench::groundTruthFromRaw(raw, file.origin, error);
        if (!truth) {
            std::printf("\nskipped %s: %s\n", raw.c_str(), error.c_str());
            continue;
        }
        file.origin.brightening = bench::brightenForMosaics(*truth, {bench::bayerRggb(), bench::xtransPattern()});
        file.truthWidth = truth->width;
        file.truthHeight = truth->height;
        const std::string stem = std::to_string(files.size());
        file.mosaics.push_back(
            bench::evaluateMosaic(*truth, bench::bayerRggb(), scratch.path() / (stem + ".bayer.dng"), settings));
        file.mosaics.push_back(
            bench::evaluateMosaic(*truth, bench::xtransPattern(), scratch.path() / (stem + ".xtrans.dng"), settings));
        bench::printFileTables(file, settings.cores);
        files.push_back(std::move(file));
    }
    if (scored) bench::printSummary(files);
    if (fullSize) {
        const auto timings = bench::timeFullSize(raws, settings.cores, settings.runs);
        bench::printFullSize(timings, settings.cores);
        if (!scored) return timings.empty() ? 1 : 0;
    }

    if (!json.empty()) {
        std::ofstream out(json);
        out << bench::reportJson(files, settings).dump(2) << '\n';
        if (!out) {
            std::fprintf(stderr, "demosaic_quality: cannot write %s\n", json.c_str());
            return 1;
        }
    }
    return files.empty() ? 1 : 0;
}
