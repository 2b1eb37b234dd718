#include "LensStep.h"

#include <Common/NumberText.h>
#include <Common/PrintableText.h>
#include <Describe/LensDescription.h>
#include "NearestCalibrations.h"

#include <Lenticor/LTLenticor.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace develop_road {

using nlohmann::ordered_json;

namespace {

constexpr const char* kWithoutCorrections = ": rendering without lens corrections";

ordered_json text(const std::optional<std::string>& value) { return value ? ordered_json(*value) : ordered_json(); }

bool names(const std::optional<std::string>& value) { return value && !value->empty(); }

// The shooting record's focal length, else the one of the maker's lens record.
float shotFocal(const DVKRawDevelop& develop) {
    if (develop.focalLen() > 0 && std::isfinite(develop.focalLen())) return develop.focalLen();
    if (develop.focal() > 0 && std::isfinite(develop.focal())) return develop.focal();
    return 0;
}

// The catalogue answers with its best-scoring lens however weak the match (a
// camera maker alone can pick an unrelated lens). A lens whose focal range
// misses the shot's focal length cannot have taken it, and its corrections
// would distort the picture. Names round focal lengths, hence the margin.
bool coversFocal(const LTLens& lens, float focal) {
    constexpr float margin = 0.05f;
    if (!(focal > 0) || !(lens.minFocal() > 0) || !(lens.maxFocal() >= lens.minFocal())) return true;
    return focal >= lens.minFocal() * (1 - margin) && focal <= lens.maxFocal() * (1 + margin);
}

} // namespace

LensLookup lookUpLens(const DVKRawDevelop& develop, const std::string& archivePath) {
    LensLookup lookup;
    lookup.focal = shotFocal(develop);
    lookup.aperture = develop.aperture() > 0 && std::isfinite(develop.aperture()) ? develop.aperture() : 0;

    ordered_json& fields = lookup.fields;
    fields["archive"] = archivePath;
    fields["lensMake"] = text(develop.lensMake());
    fields["lensModel"] = text(develop.lensModel());
    fields["focal"] = common::shortestDecimal(lookup.focal);
    fields["aperture"] = common::shortestDecimal(lookup.aperture);
    fields["found"] = false;

    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(archivePath, error))) {
        fields["note"] = "no lens archive at " + common::printableText(archivePath) + kWithoutCorrections;
        return lookup;
    }
    // The whole archive is verified before any lookup: the catalogue reads
    // damage as zeros and would answer with made-up lenses.
    const LTLenticor catalogue(archivePath);
    const LTArchiveVerification verification = catalogue.verifyArchive();
    if (!verification.valid()) {
        fields["archiveProblem"] = verification.message;
        fields["note"] = "the lens archive cannot be used: " + verification.message + kWithoutCorrections;
        return lookup;
    }
    if (verification.lensCount == 0) {
        fields["note"] = std::string("the lens archive holds no lenses") + kWithoutCorrections;
        return lookup;
    }
    if (!names(develop.lensMake()) && !names(develop.lensModel())) {
        fields["note"] = std::string("the raw file names no lens") + kWithoutCorrections;
        return lookup;
    }

    std::optional<LTLens> lens = catalogue.findLensWithLensMaker(develop.lensMake(), develop.lensModel());
    if (!lens) {
        fields["note"] = std::string("no lens of the archive matches") + kWithoutCorrections;
        return lookup;
    }
    if (!coversFocal(*lens, lookup.focal)) {
        fields["bestMatch"] = {{"maker", text(lens->maker())},
                               {"model", text(lens->model())},
                               {"minFocal", common::shortestDecimal(lens->minFocal())},
                               {"maxFocal", common::shortestDecimal(lens->maxFocal())}};
        fields["note"] = std::string("the best match does not cover the shot's focal length") + kWithoutCorrections;
        return lookup;
    }
    fields["found"] = true;
    fields["lens"] = lenticor::cli::describeLens(withNearestCalibrations(*lens, lookup.focal, lookup.aperture));
    lookup.lens = std::move(lens);
    return lookup;
}

} // namespace develop_road
