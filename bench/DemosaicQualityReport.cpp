// Tables, summary and JSON of the demosaic benchmark (see DemosaicQualityReport.h).

#include "DemosaicQualityReport.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace bench {
namespace {

// Turns demosaic scores into console tables, a closing summary and JSON. printSummary and
// reportJson both choose the methods they compare through summarise, so the text and the JSON
// agree on which is the default, the best and the reference. Those choices are pointers and may be
// null: methodJson writes a null for one, and printSummary skips the mosaic or leaves a dash. The
// per-file tables don't use them and list the methods in the order the scores hold them.
std::string milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    return text;
}

// A LibRaw method shows its resolved name in brackets in each case. Ours shows an arrow only when
// the name resolved to something else, so "auto" that became "x" reads "ours auto -> x".
std::string label(const MethodScore& m) {
    if (m.side == "LibRaw") return "LibRaw " + m.name + " (" + m.resolved + ")";
    return m.name == m.resolved ? "ours " + m.name : "ours " + m.name + " -> " + m.resolved;
}

// These pointers own nothing, so a SummaryLine must not outlive the scores it was made from.
struct SummaryLine {
    const MethodScore* ours = nullptr;      // our default ("auto")
    const MethodScore* oursBest = nullptr;
    const MethodScore* peerBest = nullptr;
    // Divisor of the summary's time column; when null, the column shows a dash.
    const MethodScore* peerReference = nullptr;
};

SummaryLine summarise(const MosaicScores& mosaic) {
    return {mosaic.find("ours", "auto"), mosaic.best("ours"), mosaic.best("LibRaw"), mosaic.peerReference()};
}

// Takes a pointer so that an absent choice still gets its key in the report, with the value null.
nlohmann::json methodJson(const MethodScore* m) {
    if (!m) return nullptr;
    // A CPSNR can be infinite or NaN, which the JSON library writes as null when the report is
    // dumped.
    return {{"side", m->side}, {"name", m->name}, {"resolved", m->resolved}, {"quality", m->quality},
            {"cpsnr", m->cpsnr}, {"seconds1", m->seconds1}, {"secondsAll", m->secondsAll},
            {"level", {m->level[0], m->level[1], m->level[2]}}};
}

}  // namespace

void printFileTables(const FileScores& file, unsigned cores) {
    for (const MosaicScores& mosaic : file.mosaics) {
        std::printf("\n%s (%s), %s mosaic of the %ux%u truth, brightened %.2fx%s\n", file.name.c_str(),
                    file.origin.camera.c_str(), mosaic.pattern.c_str(), file.truthWidth, file.truthHeight,
                    file.origin.brightening,
                    file.origin.balanceFromDaylight ? " (daylight balance: none as shot)" : "");
        // The thread count is joined to its word first, so that %14s can right-align "8 threads"
        // as one cell above the times.
        std::printf("  %-38s %9s %12s %14s\n", "method", "CPSNR", "1 thread", (std::to_string(cores) + " threads").c_str());
        for (const MethodScore& m : mosaic.methods)
            std::printf("  %-38s %6.2f dB %12s %14s%s\n", label(m).c_str(), m.cpsnr, milliseconds(m.seconds1).c_str(),
                        milliseconds(m.secondsAll).c_str(), m.side == "LibRaw" ? "  (one thread)" : "");
        for (const std::string& note : mosaic.notes) std::printf("  note: %s\n", note.c_str());
        for (const std::string& problem : mosaic.problems) std::printf("  PROBLEM: %s\n", problem.c_str());
    }
}

void printSummary(const std::vector<FileScores>& files) {
    std::printf("\nsummary: ours default (auto) and best against LibRaw's best; time = our default at 1 thread / "
                "LibRaw's AHD (X-Trans: its 3-pass method), demosaic step only\n");
    std::printf("  %-44s %-8s %-26s %-26s %-26s %8s %8s\n", "file", "mosaic", "ours default", "ours best",
                "LibRaw best", "diff", "time");
    // Per mosaic pattern, the sum of the differences and how many were added. A new key starts at
    // zero for both, and the map's order makes the averages print sorted by pattern.
    std::map<std::string, std::pair<double, int>> differences;
    for (const FileScores& file : files)
        for (const MosaicScores& mosaic : file.mosaics) {
            const SummaryLine s = summarise(mosaic);
            // Without our default or a LibRaw score there is no difference to show, and the mosaic
            // stays out of the average as well.
            if (!s.ours || !s.peerBest) continue;
            // Ours shows the resolved name, since "auto" alone would not tell which method ran.
            auto cell = [](const MethodScore* m) {
                char text[64];
                std::snprintf(text, sizeof text, "%s %.2f dB", (m->side == "ours" ? m->resolved : m->name).c_str(), m->cpsnr);
                return std::string(text);
            };
            // Positive when our default comes closer to the truth than LibRaw's best.
            const double difference = s.ours->cpsnr - s.peerBest->cpsnr;
            // Below 1 means ours is faster: 0.2 s against 0.4 s prints 0.50x. NAN stands for a
            // missing reference, and the isfinite test below then leaves the dash in place.
            const double ratio = s.peerReference ? s.ours->seconds1 / s.peerReference->seconds1 : NAN;
            char ratioText[32] = "-";
            if (std::isfinite(ratio)) std::snprintf(ratioText, sizeof ratioText, "%.2fx", ratio);
            std::printf("  %-44s %-8s %-26s %-26s %-26s %+7.2f %8s\n", file.name.c_str(), mosaic.pattern.c_str(),
                        cell(s.ours).c_str(), cell(s.oursBest).c_str(), cell(s.peerBest).c_str(), difference,
                        ratioText);
            differences[mosaic.pattern].first += difference;
            ++differences[mosaic.pattern].second;
        }
    // Sum and count grow together, so each entry here has a count of at least 1 and the division
    // is defined.
    for (const auto& [pattern, sum] : differences)
        std::printf("  average difference, %s: %+.2f dB over %d files\n", pattern.c_str(), sum.first / sum.second,
                    sum.second);
}

nlohmann::json reportJson(const std::vector<FileScores>& files, const EvaluationSettings& settings) {
    nlohmann::json report{{"cores", settings.cores}, {"runs", settings.runs}, {"border", kScoreBorder}};
    nlohmann::json list = nlohmann::json::array();
    for (const FileScores& file : files) {
        nlohmann::json mosaics = nlohmann::json::array();
        for (const MosaicScores& mosaic : file.mosaics) {
            nlohmann::json methods = nlohmann::json::array();
            for (const MethodScore& m : mosaic.methods) methods.push_back(methodJson(&m));
            const SummaryLine s = summarise(mosaic);
            mosaics.push_back({{"pattern", mosaic.pattern},
                               {"methods", methods},
                               {"notes", mosaic.notes},
                               {"problems", mosaic.problems},
                               {"oursDefault", methodJson(s.ours)},
                               {"oursBest", methodJson(s.oursBest)},
                               {"peerBest", methodJson(s.peerBest)},
                               {"peerReference", methodJson(s.peerReference)}});
        }
        // The library makes an object of a brace list whose items are all pairs led by a string,
        // and an array of others; so "truth" becomes [width, height].
        list.push_back({{"path", file.path},
                        {"name", file.name},
                        {"camera", file.origin.camera},
                        {"truth", {file.truthWidth, file.truthHeight}},
                        {"daylightBalance", file.origin.balanceFromDaylight},
                        {"brightening", file.origin.brightening},
                        {"mosaics", mosaics}});
    }
    report["files"] = list;
    return report;
}

}  // namespace bench
