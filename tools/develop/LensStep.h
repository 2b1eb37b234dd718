#pragma once

#include <Dravik/DVKRawDevelop.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLens.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace develop_road {

struct LensLookup {
    nlohmann::ordered_json fields;  // what the step reports
    std::optional<LTLens> lens;     // the whole lens found, for the renderer
    LTLensFit fit;                  // how it was calibrated
    float cameraCropFactor = 0;     // the shot camera's; 0 when the catalogue does not know it
    float focal = 0;                // the shot's focal length the lookup used (mm)
    float aperture = 0;             // the shot's f-number (0 when unknown)
};

// Finds the lens of an unpacked develop object in the archive at
// `archivePath`, once the whole archive is verified: the catalogue's name
// lookup answers beside the shot-aware match, and the match's lens is the one
// applied. A missing archive, one that cannot be used (unreadable, foreign or
// damaged: `archiveProblem` says what is wrong), an empty one, or no match
// (with the matcher's reason) is reported, never a failure; no lens is then
// applied.
LensLookup lookUpLens(const DVKRawDevelop& develop, const std::string& archivePath);

} // namespace develop_road
