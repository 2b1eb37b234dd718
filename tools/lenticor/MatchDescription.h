#pragma once

#include <Lenticor/LTLensMatcher.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace lenticor::cli {

// The archive's companion file as the match had it.
struct CompanionUse {
    std::string path;
    bool used = false;
    std::optional<std::string> problem;  // why a companion there was not used
};

// A match as `lenticor match --json` prints it: {"lens": {"maker", "model",
// "minFocal", "maxFocal", "minAperture", "maxAperture", "distortionCalibrations",
// "tcaCalibrations", "vignettingCalibrations", "cropFactor"} or null,
// "confidence": number or null, "camera": {"maker", "model", "variant",
// "mount", "cropFactor"} or null, "reason": text or null, "companion":
// {"path", "used", "problem": text or null}}. Floats with the shortest
// decimals that read back as the same float; a crop factor the catalogue does
// not know is null.
nlohmann::ordered_json describeMatch(const LTMatchResult& result, const CompanionUse& companion);

// The same as lines for people: the lens and its confidence, or "no match:"
// and why; then the camera, or that it is unknown; then the companion, none,
// or why it was not used.
std::string describeMatchAsText(const LTMatchResult& result, const CompanionUse& companion);

} // namespace lenticor::cli
