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

// Why the companion of the archive at `archivePath` must not be written,
// naming its path: what stands at its place is a symbolic link (whatever it
// leads to), a directory, a device, a FIFO, or a file that is not a companion
// file of any format version. Nothing when the name is free or holds an
// earlier companion file. A program asks before it writes anything.
LENTICOR_EXPORT std::optional<std::string> LTCatalogueContextPlaceProblem(const std::string& archivePath);

// Writes `context` as the companion of the archive at `archivePath`
// (LTCatalogueContextPath), bound to the archive's present bytes: the lens
// matcher takes it beside exactly that archive and no other. Replaced
// atomically, as archives are. Statuses: Written, NoPath (no archive path),
// InvalidText (a name that is not UTF-8 or holds a control character, or a
// number readers would refuse: one that is not finite, a crop factor or
// aspect ratio below 0; lensIndex names a lens at fault), WriteFailed (its
// place refused as by LTCatalogueContextPlaceProblem, the archive unreadable,
// the file system's refusal). Every status but Written leaves the file at the
// companion's place as it was.
LENTICOR_EXPORT LTArchiveOutcome LTWriteCatalogueContextFor(const std::string& archivePath,
                                                            const LTCatalogueContext& context);

// The context in the file at `path`, whatever archive it was written for, or
// nothing when it is missing, cannot be read or is not a well-formed
// companion file of this format version.
LENTICOR_EXPORT std::optional<LTCatalogueContext> LTReadCatalogueContext(const std::string& path);
