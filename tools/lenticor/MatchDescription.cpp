/*
 * Renders one match result as a JSON object or as lines of text, and leaves the printing to the
 * caller. The JSON has the same top-level keys whatever was found, with null for a missing lens,
 * camera or reason, so a script can read a key without testing that it exists. The text instead
 * words what is missing or leaves the line out. Both report lens, camera and companion
 * independently of one another.
 */
#include "MatchDescription.h"

#include <Common/NumberText.h>
#include <Common/PrintableText.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace lenticor::cli {

namespace {

using common::decimalText;
using common::shortestDecimal;
using nlohmann::ordered_json;

// A list that is absent and one that is empty both count as 0.
template <typename Attr>
std::size_t countOf(const std::optional<std::vector<Attr>>& list) {
    return list ? list->size() : 0;
}

// 0 is how the records say "unknown".
ordered_json knownNumber(float value) { return value > 0 ? ordered_json(shortestDecimal(value)) : ordered_json(); }

// The shortest decimal is taken before formatting because a float widened to double shows its
// rounding: 2.8f is about 2.79999995, while the shortest decimal that reads back as the same float
// is 2.8.
std::string number(float value) { return decimalText(shortestDecimal(value)); }

// "17 mm", "12-40 mm", or "unknown".
std::string range(float low, float high, const char* unit) {
    if (low <= 0 && high <= 0) return "unknown";
    // An unknown upper end is treated as a single value: 17 with 0 gives "17 mm", just as 17 with
    // 17 does. The unit brings its own leading space.
    if (high <= 0 || high == low) return number(low) + unit;
    return number(low) + "-" + number(high) + unit;
}

std::string apertures(const LTLens& lens) {
    // Without the lower f-number nothing is shown, even when the upper one is known. With 2.8 and
    // 22 the result is "f/2.8 to f/22"; with 2.8 and 0, or 2.8 twice, it is "f/2.8".
    if (lens.minAperture() <= 0) return "unknown";
    std::string text = "f/" + number(lens.minAperture());
    if (lens.maxAperture() > 0 && lens.maxAperture() != lens.minAperture()) text += " to f/" + number(lens.maxAperture());
    return text;
}

// Each optional part brings its own separator, so an absent one leaves no stray comma or bracket.
// With a mount and a factor of 1.5 but no variant, the text ends in ", mount M, crop factor 1.5"
// for a mount named M. The joined text is made printable once, at the end.
std::string cameraText(const LTCameraFit& camera) {
    std::string text = camera.maker + " " + camera.model;
    if (!camera.variant.empty()) text += " (" + camera.variant + ")";
    if (!camera.mount.empty()) text += ", mount " + camera.mount;
    if (camera.cropFactor > 0) text += ", crop factor " + number(camera.cropFactor);
    return common::printableText(text);
}

} // namespace

ordered_json describeMatch(const LTMatchResult& result, const CompanionUse& companion) {
    ordered_json described;
    if (result.match) {
        const LTLens& lens = result.match->lens;
        // Missing names become empty strings, not null. An unknown focal length or aperture stays
        // 0; in this object only the crop factor turns an unknown 0 into null.
        described["lens"] = {{"maker", lens.maker().value_or("")},
                             {"model", lens.model().value_or("")},
                             {"minFocal", shortestDecimal(lens.minFocal())},
                             {"maxFocal", shortestDecimal(lens.maxFocal())},
                             {"minAperture", shortestDecimal(lens.minAperture())},
                             {"maxAperture", shortestDecimal(lens.maxAperture())},
                             {"distortionCalibrations", countOf(lens.distortionCorr())},
                             {"tcaCalibrations", countOf(lens.tcaCorr())},
                             {"vignettingCalibrations", countOf(lens.vignettingCorr())},
                             {"cropFactor", knownNumber(result.match->fit.cropFactor)}};
        described["confidence"] = result.match->confidence;
    } else {
        described["lens"] = nullptr;
        described["confidence"] = nullptr;
    }
    // Tested apart from the lens, so a known camera is reported even when no lens matched.
    if (result.camera)
        described["camera"] = {{"maker", result.camera->maker},
                               {"model", result.camera->model},
                               {"variant", result.camera->variant},
                               {"mount", result.camera->mount},
                               {"cropFactor", knownNumber(result.camera->cropFactor)}};
    else
        described["camera"] = nullptr;
    // With a match the reason is null, whatever result.reason holds.
    described["reason"] = result.match ? ordered_json() : ordered_json(result.reason);
    described["companion"] = {{"path", companion.path},
                              {"used", companion.used},
                              {"problem", companion.problem ? ordered_json(*companion.problem) : ordered_json()}};
    return described;
}

// Every line added here ends in a line break, which callers rely on when they print the text as it
// is.
std::string describeMatchAsText(const LTMatchResult& result, const CompanionUse& companion) {
    std::string text;
    if (result.match) {
        const LTLens& lens = result.match->lens;
        text += "lens: " + common::printableText(lens.model().value_or("")) + "\n";
        text += "maker: " + common::printableText(lens.maker().value_or("")) + "\n";
        text += "focal: " + range(lens.minFocal(), lens.maxFocal(), " mm") + "\n";
        text += "aperture: " + apertures(lens) + "\n";
        text += "calibrations: " + std::to_string(countOf(lens.distortionCorr())) + " distortion, " +
                std::to_string(countOf(lens.tcaCorr())) + " TCA, " + std::to_string(countOf(lens.vignettingCorr())) +
                " vignetting\n";
        // Left out when unknown, where the JSON says null.
        if (result.match->fit.cropFactor > 0) text += "crop factor: " + number(result.match->fit.cropFactor) + "\n";
        text += "confidence: " + decimalText(result.match->confidence) + "\n";
    } else {
        text += "no match: " + common::printableText(result.reason) + "\n";
    }
    text += "camera: " + (result.camera ? cameraText(*result.camera) : std::string("unknown to the catalogue")) + "\n";
    // The order decides: a companion in use is shown by its path alone, and a problem is worded
    // only when it was not used. The JSON carries both fields as they are.
    if (companion.used)
        text += "companion: " + common::printableText(companion.path) + "\n";
    else if (companion.problem)
        text += "companion: not used: " + common::printableText(*companion.problem) + "\n";
    else
        text += "companion: none\n";
    return text;
}

} // namespace lenticor::cli
