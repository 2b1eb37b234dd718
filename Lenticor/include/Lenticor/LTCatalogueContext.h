#pragma once

#include <Lenticor/Export.h>
#include <Lenticor/LTArchiveOutcome.h>

#include <optional>
#include <string>
#include <vector>

// What the lens records of an archive leave out but matching a shot and
// correcting its picture need: the mounts each lens fits and the sensor it was
// calibrated on, the cameras with their mounts and crop factors, and which
// mounts take which others' lenses. It lives in a companion file beside the
// archive (LTCatalogueContextPath), so the archive's own bytes stay as they are.

// One lens of the archive, in archive order.
struct LTLensFit {
    std::string maker;                // the archive entry's names, to tell a
    std::string model;                // companion that no longer fits its archive
    std::vector<std::string> mounts;  // as the database names them
    float cropFactor = 0;             // of the sensor calibrated on; 0 when unknown
    float aspectRatio = 0;            // its width / height; 0 when unknown (3:2 assumed)
    float centreX = 0;                // optical centre offset, in units of the
    float centreY = 0;                //   shorter half side
    std::string type;                 // "rectilinear", "fisheye", ...; empty when not given
};

struct LTCameraFit {
    std::string maker;
    std::string model;
    std::string variant;  // empty when none
    std::string mount;
    float cropFactor = 0;  // 0 when unknown
};

struct LTMountFit {
    std::string name;
    std::vector<std::string> compatible;  // mounts whose lenses it also takes
};

struct LTCatalogueContext {
    std::vector<LTLensFit> lenses;
    std::vector<LTCameraFit> cameras;
    std::vector<LTMountFit> mounts;
};

// The companion of the archive at `archivePath`: the same path with
// ".context" appended.
LENTICOR_EXPORT std::string LTCatalogueContextPath(const std::string& archivePath);

// Replaces the file at `path` with `context`, atomically (as archives are
// written). Statuses: Written, NoPath, InvalidText (a name that is not UTF-8 or
// holds a control character, or a number readers would refuse: one that is
// not finite, a crop factor or aspect ratio below 0; lensIndex names a lens
// at fault), WriteFailed.
LENTICOR_EXPORT LTArchiveOutcome LTWriteCatalogueContext(const std::string& path, const LTCatalogueContext& context);

// The context in the file at `path`, or nothing when it is missing, cannot be
// read or is not a well-formed companion file.
LENTICOR_EXPORT std::optional<LTCatalogueContext> LTReadCatalogueContext(const std::string& path);
