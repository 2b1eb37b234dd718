// demosaic_ground_truth RAW... --out DIR
//
// For each real Bayer raw, writes to DIR:
//   NAME.truth.pfm   the ground truth (see DemosaicGroundTruth.h): linear RGB
//                    floats, scaled so that each mosaic's brightest sample is 1
//   NAME.bayer.dng   the truth sampled through an RGGB mosaic
//   NAME.xtrans.dng  the truth sampled through the 6x6 X-Trans mosaic
// The DNGs store truth * 65535 (black 0, white 65535, as-shot neutral 1 1 1,
// camera space = linear sRGB). Each DNG is read back through the develop
// object before it counts. Files that are not whole Bayer mosaics are named
// and skipped. Exit status 0 when at least one raw gave its files.

#include "DemosaicGroundTruth.h"
#include "DemosaicGroundTruthCheck.h"
#include "DemosaicGroundTruthMosaic.h"
#include "DemosaicGroundTruthPfm.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool writeMosaic(const bench::TruthPicture& truth, const tests::helpers::CfaPattern& pattern, const fs::path& path) {
    const tests::helpers::DngDescription dng = bench::mosaicDng(truth, pattern);
    try {
        tests::helpers::writeDngFile(dng, path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demosaic_ground_truth: %s\n", e.what());
        return false;
    }
    const std::string fault = bench::mosaicReadBackFault(path, dng);
    if (!fault.empty()) {
        std::fprintf(stderr, "demosaic_ground_truth: %s: %s\n", path.c_str(), fault.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> raws;
    fs::path out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else if (arg == "-h" || arg == "--help") raws.clear(), out.clear(), i = argc;
        else raws.push_back(arg);
    }
    if (raws.empty() || out.empty()) {
        std::fprintf(stderr, "usage: demosaic_ground_truth RAW... --out DIR\n");
        return 2;
    }
    const std::string patternFault = bench::xtransPatternFault(bench::xtransPattern());
    if (!patternFault.empty()) {
        std::fprintf(stderr, "demosaic_ground_truth: the X-Trans pattern is wrong: %s\n", patternFault.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(out, ec);

    int written = 0;
    for (const std::string& raw : raws) {
        std::string error;
        bench::TruthOrigin origin;
        auto truth = bench::groundTruthFromRaw(raw, origin, error);
        if (!truth) {
            std::printf("skipped %s: %s\n", raw.c_str(), error.c_str());
            continue;
        }
        origin.brightening = bench::brightenForMosaics(*truth, {bench::bayerRggb(), bench::xtransPattern()});
        const std::string name = fs::path(raw).filename().string();
        if (!bench::writeTruthPfm(*truth, out / (name + ".truth.pfm"), error)) {
            std::fprintf(stderr, "demosaic_ground_truth: %s\n", error.c_str());
            continue;
        }
        if (!writeMosaic(*truth, bench::bayerRggb(), out / (name + ".bayer.dng")) ||
            !writeMosaic(*truth, bench::xtransPattern(), out / (name + ".xtrans.dng")))
            continue;
        std::printf("%s: %s, sensor %ux%u -> truth %ux%u, balance %.4f %.4f %.4f, brightened %.3fx%s\n",
                    raw.c_str(), origin.camera.c_str(), origin.sensorWidth, origin.sensorHeight, truth->width,
                    truth->height, origin.balance[0], origin.balance[1], origin.balance[2], origin.brightening,
                    origin.balanceFromDaylight ? " (daylight: no as-shot balance)" : "");
        ++written;
    }
    return written > 0 ? 0 : 1;
}
