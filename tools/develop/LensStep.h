#pragma once

#include <Dravik/DVKRawDevelop.h>
#include <Lenticor/LTLens.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace develop_road {

struct LensLookup {
    nlohmann::ordered_json fields;  // what the step reports
    std::optional<LTLens> lens;     // the whole lens found, for the renderer
    float focal = 0;                // the shot's focal length the lookup used (mm)
    float aperture = 0;             // the shot's f-number (0 when unknown)
};

// Looks up the lens of an unpacked develop object in the archive at
// `archivePath`, once the whole archive is verified. A missing archive, one
// that cannot be used (unreadable, foreign or damaged: `archiveProblem` says
// what is wrong), an empty one, a file that names no lens, no match, or a best
// match whose focal range misses the shot's focal length is reported, never a
// failure; the lens is then not applied.
LensLookup lookUpLens(const DVKRawDevelop& develop, const std::string& archivePath);

} // namespace develop_road
