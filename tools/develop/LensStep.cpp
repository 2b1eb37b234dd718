#include "LensStep.h"

#include <Common/NumberText.h>
#include <Common/PrintableText.h>
#include <Describe/LensDescription.h>
#include "NearestCalibrations.h"

#include <Lenticor/LTLensMatcher.h>
#include <Lenticor/LTLenticor.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace develop_road {

using nlohmann::ordered_json;

namespace {

constexpr const char* kWithoutCorrections = ": rendering without lens corrections";

ordered_json text(const std::optional<std::string>& value) { return value ? ordered_json(*value) : ordered_json(); }

// The shooting record's focal length, else the one of the maker's lens record.
float shotFocal(const DVKRawDevelop& develop) {
    if (develop.focalLen() > 0 && std::isfinite(develop.focalLen())) return develop.focalLen();
    if (develop.focal() > 0 && std::isfinite(develop.focal())) return develop.focal();
    return 0;
}

ordered_json lensNames(const LTLens& lens) {
    return {{"maker", text(lens.maker())},
            {"model", text(lens.model())},
            {"minFocal", common::shortestDecimal(lens.minFocal())},
            {"maxFocal", common::shortestDecimal(lens.maxFocal())}};
}

} // namespace

LensLookup lookUpLens(const DVKRawDevelop& develop, const std::string& archivePath) {
    LensLookup lookup;
    lookup.focal = shotFocal(develop);
    lookup.aperture = develop.aperture() > 0 && std::isfinite(develop.aperture()) ? develop.aperture() : 0;

    ordered_json& fields = lookup.fields;
    fields["archive"] = archivePath;
    fields["cameraMake"] = text(develop.deviceMaker());
    fields["cameraModel"] = text(develop.deviceModel());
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

    // The catalogue's name lookup, shown for comparison: it answers with its
    // best-scoring lens however weak the likeness.
    const auto specified = catalogue.findLensWithLensMaker(develop.lensMake(), develop.lensModel());
    fields["nameLookup"] = specified ? lensNames(*specified) : ordered_json();

    const auto matcher = LTLensMatcher::open(archivePath);
    if (!matcher) {
        fields["note"] = std::string("the lens archive cannot be read") + kWithoutCorrections;
        return lookup;
    }
    const LTMatchResult match = matcher->match({develop.deviceMaker().value_or(""), develop.deviceModel().value_or(""),
                                                develop.lensMake().value_or(""), develop.lensModel().value_or(""),
                                                lookup.focal, lookup.aperture});
    if (match.camera) {
        fields["camera"] = {{"maker", match.camera->maker},
                            {"model", match.camera->model},
                            {"mount", match.camera->mount},
                            {"cropFactor", common::shortestDecimal(match.camera->cropFactor)}};
        lookup.cameraCropFactor = match.camera->cropFactor;
    } else {
        fields["camera"] = nullptr;
        const auto companionProblem = matcher->contextProblem();
        const char* assumed = "cameras unknown, the lens's calibration format is assumed";
        if (matcher->hasContext())
            fields["cameraNote"] = "the catalogue does not know the camera: the lens's calibration format is assumed";
        else if (companionProblem)
            fields["cameraNote"] = "the archive's companion file is not used: " +
                                   common::printableText(*companionProblem) + ": " + assumed;
        else
            fields["cameraNote"] = std::string("the archive has no companion file: ") + assumed;
    }
    if (!match.match) {
        fields["match"] = nullptr;
        fields["note"] = match.reason + kWithoutCorrections;
        return lookup;
    }
    const LTLensMatch& found = *match.match;
    ordered_json matched = lensNames(found.lens);
    matched["confidence"] = common::shortestDecimal(static_cast<float>(found.confidence));
    if (found.fit.cropFactor > 0) matched["calibrationCropFactor"] = common::shortestDecimal(found.fit.cropFactor);
    fields["match"] = std::move(matched);
    fields["found"] = true;
    fields["lens"] = lenticor::cli::describeLens(withNearestCalibrations(found.lens, lookup.focal, lookup.aperture));
    lookup.lens = found.lens;
    lookup.fit = found.fit;
    return lookup;
}

} // namespace develop_road
