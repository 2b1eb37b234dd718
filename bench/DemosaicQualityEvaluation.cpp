// Scoring of one ground-truth mosaic (see DemosaicQualityEvaluation.h).

#include "DemosaicQualityEvaluation.h"

#include "DemosaicGroundTruthCheck.h"
#include "DemosaicGroundTruthMosaic.h"
#include "DemosaicQualityLibRaw.h"
#include "DemosaicQualityOurs.h"
#include "DemosaicQualityScore.h"

#include <Render/Demosaic.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {
namespace {

// Farther than this from 1, a channel's mean level says the output is scaled
// differently from the truth: its score would measure the scaling.
constexpr double kLevelTolerance = 0.01;

// LibRaw's X-Trans method works in tiles of this size and refuses smaller pictures.
constexpr std::uint32_t kLibRawXTransSmallest = 512;

std::string levelText(const std::array<double, 3>& level) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f", level[0], level[1], level[2]);
    return text;
}

// The comparison is negated so that a NaN ratio, which fails every comparison, also counts as off.
// A ratio of 1.008 passes and 0.985 does not.
bool levelOff(const std::array<double, 3>& level) {
    return std::any_of(level.begin(), level.end(), [](double r) { return !(std::fabs(r - 1) <= kLevelTolerance); });
}

// Pixels whose own mosaic colour comes out other than it went in (beyond
// rounding): a linear interpolation keeps every sample it was given.
std::size_t changedSamples(const TruthPicture& truth, const tests::helpers::CfaPattern& pattern,
                           const std::vector<float>& rgb) {
    // The border is added to the coordinate rather than taken from the size: with unsigned numbers
    // a subtraction would wrap for a picture smaller than the border, while this form just runs no
    // iterations.
    std::size_t changed = 0;
    for (std::uint32_t y = kScoreBorder; y + kScoreBorder < truth.height; ++y)
        for (std::uint32_t x = kScoreBorder; x + kScoreBorder < truth.width; ++x) {
            // The pattern repeats over the picture and is stored row by row. In a 2x2 pattern, x =
            // 13 and y = 11 give entry 1 * 2 + 1 = 3.
            const unsigned c = pattern.colours[(y % pattern.rows) * pattern.columns + x % pattern.columns];
            const std::size_t at = (static_cast<std::size_t>(y) * truth.width + x) * 3 + c;
            // The limit is one and a half steps of the kTruthWhite scale: a sample one step off
            // passes, one two steps off is counted.
            if (std::fabs(rgb[at] - truth.rgb[at]) > 1.5f / kTruthWhite) ++changed;
        }
    return changed;
}

// The length of a sets the loop, so b must hold at least as many samples. The caller has already
// checked the in-process picture against the truth's size, and dcrawEmuPicture returns exactly
// that many.
double largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::fabs(double(a[i]) - b[i]));
    return largest;
}

// Each method runs first on one thread, and a failure there is only a note, since a method need
// not take this pattern. Once that run has worked, a failure on more threads is a problem. The
// score and level come from the one-thread picture; the second run adds its time and a comparison.
void scoreOurs(const TruthPicture& truth, const tests::helpers::CfaPattern& pattern, const std::filesystem::path& dng,
               const EvaluationSettings& settings, MosaicScores& scores) {
    const OurMosaic mosaic(dng);
    for (const std::string& name : render::demosaicMethodNames()) {
        const OurDemosaic one = mosaic.demosaic(name, 1, settings.runs);
        if (!one.ok) {
            scores.notes.push_back("ours " + name + " skipped: " + one.error);
            continue;
        }
        const OurDemosaic all = mosaic.demosaic(name, settings.cores, settings.runs);
        if (!all.ok) {
            scores.problems.push_back("ours " + name + " fails on " + std::to_string(settings.cores) +
                                      " threads: " + all.error);
            continue;
        }
        // The comparison has no tolerance: the number of threads must not change any sample. A
        // mismatch is reported, but the method is still scored.
        if (one.rgb != all.rgb) scores.problems.push_back("ours " + name + " differs between 1 and all threads");
        MethodScore score{"ours", name, one.method, -1, cpsnr(truth, one.rgb.data()), one.medianSeconds,
                          all.medianSeconds, meanLevelRatio(truth, one.rgb.data())};
        // A linear interpolation keeps the mean level; anything else may move it near clipped highlights.
        if (one.method == "bilinear" && levelOff(score.level))
            scores.problems.push_back("ours " + name + ": mean level against the truth " + levelText(score.level));
        // This tests the name asked for, so an "auto" that resolves to bilinear does not report
        // the same samples again. Only two-row patterns are checked.
        if (name == "bilinear" && pattern.rows == 2)
            if (const std::size_t changed = changedSamples(truth, pattern, one.rgb))
                scores.problems.push_back("ours bilinear changes " + std::to_string(changed) + " of the mosaic's samples");
        scores.methods.push_back(std::move(score));
    }
}

// Each quality is run several times, checked for having read the right mosaic, and only then
// scored. A failure that leaves nothing comparable skips the quality, while a doubtful result is
// listed as a problem and still scored.
void scoreLibRaw(const TruthPicture& truth, const tests::helpers::CfaPattern& pattern,
                 const std::filesystem::path& dng, const EvaluationSettings& settings, MosaicScores& scores) {
    const bool xtrans = pattern.rows == 6;
    // For X-Trans, qualities 4, 11 and 12 take the same three-pass method as 3.
    const std::vector<int> qualities = xtrans ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 1, 2, 3, 4, 11, 12};
    const std::size_t pixels = static_cast<std::size_t>(truth.width) * truth.height * 3;
    for (int quality : qualities) {
        const std::string name = libRawMethodName(quality, xtrans);
        // Holds the counted runs only: with settings.runs at 3 there are four runs and three
        // entries. The loop's lower bound of 1 guarantees an entry for the median even if runs is
        // 0.
        std::vector<double> seconds;
        PeerDemosaic peer;
        // The first run warms caches and is not counted.
        for (int run = 0; run <= std::max(settings.runs, 1); ++run) {
            peer = libRawDemosaic(dng, quality);
            if (!peer.ok) break;
            if (run > 0) seconds.push_back(peer.interpolateSeconds);
        }
        // A small picture is an expected refusal for the X-Trans method, so it becomes a note.
        // Qualities 0 and 1 use other methods, and their failures fall through to the problem
        // below.
        if (!peer.ok && xtrans && quality >= 2 && (truth.width < kLibRawXTransSmallest || truth.height < kLibRawXTransSmallest)) {
            scores.notes.push_back("LibRaw " + name + " skipped: it refuses pictures under " +
                                   std::to_string(kLibRawXTransSmallest) + " pixels on a side");
            continue;
        }
        if (!peer.ok) {
            scores.problems.push_back("LibRaw -q " + std::to_string(quality) + ": " + peer.error);
            continue;
        }
        // This has to come before any scoring, because the code below indexes peer.rgb with the
        // truth's width and height. The first term is true when LibRaw sees X-Trans in a Bayer
        // file or the reverse.
        if ((peer.filters == 9) != xtrans || peer.width != truth.width || peer.height != truth.height ||
            peer.rgb.size() != pixels) {
            scores.problems.push_back("LibRaw reads the " + std::string(xtrans ? "X-Trans" : "Bayer") +
                                      " mosaic as filters " + std::to_string(peer.filters) + ", " +
                                      std::to_string(peer.width) + "x" + std::to_string(peer.height));
            continue;
        }
        // Other multipliers would scale the channels apart from the truth, so the scores would
        // partly measure white balance.
        if (peer.multipliers[0] != 1 || peer.multipliers[1] != 1 || peer.multipliers[2] != 1)
            scores.problems.push_back("LibRaw's as-shot multipliers are not 1 1 1");
        if (quality == 0)
            if (const std::size_t changed = changedSamples(truth, pattern, peer.rgb))
                scores.problems.push_back("LibRaw linear changes " + std::to_string(changed) + " of the mosaic's samples");
        // After sorting, the middle entry is the median; for an even count it is the upper of the
        // two middle ones, so four runs give the third smallest. Every run succeeded to get here,
        // so the list is not empty.
        std::sort(seconds.begin(), seconds.end());
        const double median = seconds[seconds.size() / 2];
        // This LibRaw is built without OpenMP: its demosaics run on one thread.
        MethodScore score{"LibRaw", name, "-q " + std::to_string(quality), quality, cpsnr(truth, peer.rgb.data()),
                          median, median, meanLevelRatio(truth, peer.rgb.data())};

        if (!settings.dcrawEmu.empty()) {
            std::string error;
            // Both pictures are 16-bit samples divided by 65535, so equal samples give equal
            // floats and any difference above zero is a real one. A failure here is reported
            // without dropping the in-process score.
            const auto program = dcrawEmuPicture(settings.dcrawEmu, dng, quality, truth.width, truth.height, error);
            if (!program) scores.problems.push_back("dcraw_emu -q " + std::to_string(quality) + ": " + error);
            else if (const double d = largestDifference(*program, peer.rgb); d > 0)
                scores.problems.push_back("dcraw_emu -q " + std::to_string(quality) +
                                          " differs from the in-process run by up to " + std::to_string(d));
            else if (quality == 0)
                scores.notes.push_back("dcraw_emu -4 -o 0 -w -q 0: mean level against the truth " +
                                       levelText(meanLevelRatio(truth, program->data())) +
                                       " (the program's pictures equal the in-process ones for every -q)");
        }
        // Only the linear method is held to the truth's level; the others may move the mean near
        // clipped highlights.
        if (quality == 0 && levelOff(score.level))
            scores.problems.push_back("LibRaw " + name + ": mean level against the truth " + levelText(score.level));
        scores.methods.push_back(std::move(score));
    }
}

}  // namespace

// The pointer refers into methods, so it is valid only until that vector changes or the object is
// destroyed. Null means that the method was skipped or failed.
const MethodScore* MosaicScores::find(const std::string& side, const std::string& name) const {
    for (const MethodScore& m : methods)
        if (m.side == side && m.name == name) return &m;
    return nullptr;
}

// The strict comparison keeps the earlier method on a tie. The result is null when the side has no
// scores, and otherwise has the same lifetime as one from find.
const MethodScore* MosaicScores::best(const std::string& side) const {
    const MethodScore* found = nullptr;
    for (const MethodScore& m : methods)
        if (m.side == side && (!found || m.cpsnr > found->cpsnr)) found = &m;
    return found;
}

// These names must match what libRawMethodName returns for quality 3. The result can be null, for
// example when the X-Trans method refused a small picture.
const MethodScore* MosaicScores::peerReference() const {
    return find("LibRaw", pattern == "X-Trans" ? "X-Trans 3 passes" : "AHD");
}

// Writes the mosaic to dng, reads it back, then scores our methods and LibRaw's on that same file.
// If writing or reading back fails, it returns with the problem and no methods, because scores
// from a wrong file would mean nothing. The file is left in place for the caller to remove.
MosaicScores evaluateMosaic(const TruthPicture& truth, const tests::helpers::CfaPattern& pattern,
                            const std::filesystem::path& dng, const EvaluationSettings& settings) {
    const bool xtrans = pattern.rows == 6;
    MosaicScores scores;
    scores.pattern = xtrans ? "X-Trans" : "Bayer";
    const tests::helpers::DngDescription description = mosaicDng(truth, pattern);
    try {
        tests::helpers::writeDngFile(description, dng);
    } catch (const std::exception& e) {
        scores.problems.push_back(e.what());
        return scores;
    }
    const std::string fault = mosaicReadBackFault(dng, description);
    if (!fault.empty()) {
        scores.problems.push_back("the develop object's reading: " + fault);
        return scores;
    }
    scoreOurs(truth, pattern, dng, settings, scores);
    scoreLibRaw(truth, pattern, dng, settings, scores);
    return scores;
}

}  // namespace bench
