#pragma once
// One ground-truth mosaic scored: each of our methods that takes its pattern
// (at one thread and at all cores) and each of LibRaw's qualities, with the
// checks that make the comparison fair (the file reads back as written, LibRaw
// sees the pattern we wrote, the converter program gives what the in-process
// run gives, and the linear output lies at the truth's level).

#include "DemosaicGroundTruth.h"
#include "DngWriter.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct MethodScore {
    std::string side;      // "ours" or "LibRaw"
    std::string name;      // ours: the name asked for; LibRaw: its method
    std::string resolved;  // ours: the method "auto" chose; LibRaw: "-q N"
    int quality = -1;      // LibRaw's -q, -1 for ours
    double cpsnr = 0;      // dB
    double seconds1 = 0;   // demosaic step, one thread
    double secondsAll = 0; // demosaic step, all cores
    std::array<double, 3> level{};  // mean over the truth's mean, per channel
};

struct MosaicScores {
    std::string pattern;  // "Bayer" or "X-Trans"
    std::vector<MethodScore> methods;
    std::vector<std::string> notes;     // what the checks found
    std::vector<std::string> problems;  // checks that failed: the scores may not mean what they say

    const MethodScore* find(const std::string& side, const std::string& name) const;
    const MethodScore* best(const std::string& side) const;
    // LibRaw's method our default's time is compared with: AHD, or X-Trans in three passes.
    const MethodScore* peerReference() const;
};

struct EvaluationSettings {
    int runs = 3;
    unsigned cores = 1;
    std::string dcrawEmu;  // the converter program; empty skips the program check
};

MosaicScores evaluateMosaic(const TruthPicture& truth, const tests::helpers::CfaPattern& pattern,
                            const std::filesystem::path& dng, const EvaluationSettings& settings);

}  // namespace bench
