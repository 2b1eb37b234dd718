// look_fidelity [RAW...] [--develop PATH] [--dcraw-emu PATH] [--work DIR] [--json FILE]
//
// How close each look comes to the camera's own embedded preview of the same
// shot, against the decoder's converter with its defaults (dcraw_emu -w: AHD,
// BT.709 curve, auto-brightening) in the same run. For each raw file (default:
// the genuine Canon CR2 and every camera sample with a preview) it extracts
// the preview, renders the picture with `develop --look camera|standard|plain
// --format png` and with the converter, places each picture on the preview
// (turn, scale, offset: ours is upright and lens-corrected), area-resamples it
// to the preview's pixels and prints the mean CIEDE2000 as a table, and with
// --json as a report. Files without a preview are left out; a picture that
// cannot be placed on its preview is shown as such.

#include "LookFidelityPicture.h"
#include "LookFidelityScore.h"
#include "PreviewImage.h"

#include <Dravik/DVKRawDevelop.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command; its standard output, and whether it exited with 0.
bool run(const std::string& command, std::string& output) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) return false;
    std::array<char, 4096> buffer{};
    output.clear();
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) output.append(buffer.data(), n);
    return pclose(pipe.release()) == 0;
}

struct Rendition {
    std::string name;    // "camera", "standard", "plain", "dcraw_emu -w"
    std::string reason;  // the look develop used, and why
    look_fidelity::Fidelity score;
    std::string error;
};

// develop's --json report: the rendering step's look and its reason.
std::string lookOf(const std::string& report) {
    const ordered_json road = ordered_json::parse(report, nullptr, false);
    if (road.is_discarded() || !road.contains("steps")) return {};
    for (const ordered_json& step : road["steps"])
        if (step.value("name", "") == "rendering")
            return step.value("look", "") + ": " + step.value("lookReason", "");
    return {};
}

Rendition failed(const std::string& name, const std::string& error) {
    Rendition r;
    r.name = name;
    r.error = error;
    return r;
}

Rendition score(const std::string& name, const std::string& picturePath, const render::LinearImage& preview) {
    Rendition r;
    r.name = name;
    const look_fidelity::PictureReading picture = look_fidelity::readPicture(picturePath);
    if (!picture.ok) {
        r.error = picture.error;
        return r;
    }
    r.score = look_fidelity::fidelity(picture.linear, preview);
    if (!r.score.ok) r.error = r.score.error;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> raws;
    std::string develop = DEVELOP_PROGRAM, converter = DCRAW_EMU, jsonPath, work;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "look_fidelity: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--develop") develop = value();
        else if (arg == "--dcraw-emu") converter = value();
        else if (arg == "--json") jsonPath = value();
        else if (arg == "--work") work = value();
        else if (arg.starts_with("--")) {
            std::cerr << "usage: look_fidelity [RAW...] [--develop PATH] [--dcraw-emu PATH] [--work DIR] [--json FILE]\n";
            return 2;
        } else
            raws.push_back(arg);
    }
    if (raws.empty()) {
        if (fs::exists(DEFAULT_RAW)) raws.push_back(DEFAULT_RAW);
        std::error_code ec;
        std::vector<std::string> samples;
        for (const auto& entry : fs::directory_iterator(TESTS_CAMERA_SAMPLES, ec))
            if (entry.is_regular_file() && entry.path().extension() != ".md") samples.push_back(entry.path().string());
        std::sort(samples.begin(), samples.end());
        raws.insert(raws.end(), samples.begin(), samples.end());
    }
    std::unique_ptr<char, decltype(&std::free)> made(nullptr, &std::free);
    if (work.empty()) {
        std::string pattern = (fs::temp_directory_path() / "look_fidelity.XXXXXX").string();
        made.reset(strdup(pattern.c_str()));
        if (!mkdtemp(made.get())) {
            std::cerr << "look_fidelity: cannot make a work directory\n";
            return 1;
        }
        work = made.get();
    }
    fs::create_directories(work);

    ordered_json report = {{"files", ordered_json::array()}};
    std::printf("%-34s %-13s %7s %7s %7s %7s %7s %7s  %s\n", "file", "rendition", "dE2000", "dE/4", "dL*", "da*", "db*",
                "cover", "look");
    for (const std::string& raw : raws) {
        const std::string stem = fs::path(raw).filename().string();
        const std::string previewPath = (fs::path(work) / (stem + ".preview")).string();
        if (!DVKRawDevelop::unpackThumbFromRawFile(raw, previewPath)) continue;  // no preview: nothing to compare with
        const render::PreviewReading preview = render::readPreviewImage(previewPath);
        if (!preview.ok) {
            std::printf("%-40s preview unreadable: %s\n", stem.c_str(), preview.error.c_str());
            continue;
        }
        const render::LinearImage previewLinear = render::previewInLinearLight(preview.image);
        ordered_json file = {{"name", stem},
                             {"preview", {{"width", preview.image.width}, {"height", preview.image.height},
                                          {"format", preview.image.format}}},
                             {"renditions", ordered_json::array()}};
        std::vector<Rendition> renditions;
        for (const char* look : {"camera", "standard", "plain"}) {
            const std::string out = (fs::path(work) / (stem + "." + look)).string();
            std::string output;
            const bool ran = run(shellQuoted(develop) + " " + shellQuoted(raw) + " --out " + shellQuoted(out) + " --look " + look +
                                     " --format png --json 2>/dev/null",
                                 output);
            Rendition r = ran ? score(look, (fs::path(out) / "developed.png").string(), previewLinear)
                              : failed(look, "develop failed");
            r.reason = lookOf(output);
            renditions.push_back(r);
        }
        {
            const std::string out = (fs::path(work) / (stem + ".dcraw.ppm")).string();
            std::string ignored;
            const bool ran = run(shellQuoted(converter) + " -w -Z - " + shellQuoted(raw) + " > " + shellQuoted(out) + " 2>/dev/null",
                                 ignored);
            renditions.push_back(ran ? score("dcraw_emu -w", out, previewLinear)
                                     : failed("dcraw_emu -w", "dcraw_emu failed"));
        }
        for (const Rendition& r : renditions) {
            if (r.error.empty())
                std::printf("%-34s %-13s %7.2f %7.2f %+7.2f %+7.2f %+7.2f %6.1f%%  %s\n", stem.c_str(),
                            r.name.c_str(), r.score.meanDifference, r.score.meanDifferenceQuarter, r.score.meanLightness, r.score.meanA, r.score.meanB,
                            100 * r.score.covered, r.reason.c_str());
            else
                std::printf("%-34s %-13s %7s %7s %7s %7s %7s %7s  %s%s\n", stem.c_str(), r.name.c_str(), "-", "-", "-", "-", "-", "-",
                            r.error.c_str(), r.reason.empty() ? "" : (" (" + r.reason + ")").c_str());
            ordered_json row = {{"rendition", r.name}, {"look", r.reason}, {"ok", r.error.empty()}};
            if (r.error.empty()) {
                row["meanCiede2000"] = r.score.meanDifference;
                row["meanCiede2000QuarterSize"] = r.score.meanDifferenceQuarter;
                row["meanLightnessDifference"] = r.score.meanLightness;
                row["meanADifference"] = r.score.meanA;
                row["meanBDifference"] = r.score.meanB;
                row["covered"] = r.score.covered;
                row["correlation"] = r.score.correlation;
            } else {
                row["error"] = r.error;
            }
            file["renditions"].push_back(row);
        }
        report["files"].push_back(file);
        std::fflush(stdout);
    }
    if (made) fs::remove_all(work);
    if (!jsonPath.empty()) {
        std::ofstream out(jsonPath);
        out << report.dump(2) << "\n";
        if (!out) {
            std::cerr << "look_fidelity: cannot write " << jsonPath << "\n";
            return 1;
        }
    }
    return 0;
}
