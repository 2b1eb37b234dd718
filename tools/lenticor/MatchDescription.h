#pragma once

#include <Lenticor/LTLensMatcher.h>

#include <nlohmann/json.hpp>

#include <string>

namespace lenticor::cli {

// A match as `lenticor match --json` prints it: {"lens": {"maker", "model",
// "minFocal", "maxFocal", "minAperture", "maxAperture", "distortionCalibrations",
// "tcaCalibrations", "vignettingCalibrations", "cropFactor"} or null,
// "confidence": number or null, "camera": {"maker", "model", "variant",
// "mount", "cropFactor"} or null, "reason": text or null}. Floats with the
// shortest decimals that read back as the same float; a crop factor the
// catalogue does not know is null.
nlohmann::ordered_json describeMatch(const LTMatchResult& result);

// The same as lines for people: the lens and its confidence, or "no match:"
// and why; then the camera, or that it is unknown.
std::string describeMatchAsText(const LTMatchResult& result);

} // namespace lenticor::cli
