#include <Render/Render.h>

#include <Common/NumberText.h>
#include <Common/RawKinds.h>
#include <Lenticor/LTArchiveVerification.h>

#include <Render/LensCorrection.h>
#include <Render/LensInterpolation.h>

#include "CfaPattern.h"
#include "ColourSpace.h"
#include "Demosaic.h"
#include "Orientation.h"
#include "PngFile.h"
#include "SensorLevels.h"

#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace render {
namespace {

RenderOutcome failed(std::string error) {
    RenderOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

void report(const Progress& progress, double fraction, std::string_view stage) {
    if (progress) progress(fraction, stage);
}

// Why the develop object's layout cannot be read as a picture, or empty.
std::string layoutProblem(const DVKRawDevelop& develop) {
    const std::int32_t type = develop.rawDataType();
    if (type < 0 || type > 2)
        return "raw data type " + std::to_string(type) + " is not one of 0 (mosaic), 1 (X-Trans) or 2 (four channels)";
    if (develop.imageWidth() == 0 || develop.imageHeight() == 0 || develop.rawWidth() == 0)
        return "the develop object describes no visible area: was it unpacked?";
    constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
    if (develop.imageWidth() > largest || develop.imageHeight() > largest)
        return "the visible area is too large to render";
    // Compared as differences, so that no sum can wrap.
    if (develop.marginLeft() > develop.rawWidth() || develop.imageWidth() > develop.rawWidth() - develop.marginLeft() ||
        develop.marginTop() > develop.rawHeight() || develop.imageHeight() > develop.rawHeight() - develop.marginTop())
        return "the visible area (" + std::to_string(develop.imageWidth()) + "x" + std::to_string(develop.imageHeight()) +
               " at " + std::to_string(develop.marginLeft()) + "," + std::to_string(develop.marginTop()) +
               ") lies outside the " + std::to_string(develop.rawWidth()) + "x" + std::to_string(develop.rawHeight()) +
               " sensor frame";
    return {};
}

// Why the interpolated terms of one kind of correction cannot be applied.
std::optional<std::string> refusedCorrection(std::string_view kind, std::span<const float> terms, float focal) {
    auto problem = unusableTerms(terms);
    if (!problem) return std::nullopt;
    return "the lens's " + std::string(kind) + " correction at " + common::decimalText(common::shortestDecimal(focal)) +
           " mm cannot be applied: " + *problem + ", where a calibration's terms are finite and within ±" +
           common::decimalText(LTLargestPlausibleTerm);
}

// The lens corrections on the picture in linear sRGB, in lensfun's order.
// Terms that are not finite or absurdly large (a damaged calibration) are
// refused before anything is applied: the caller fails the rendering rather
// than write a picture warped by garbage.
std::optional<std::string> correctLens(LinearImage& picture, const LensSettings& settings, RenderSummary& summary) {
    const auto vignetting = interpolateVignetting(settings.lens, settings.focal, settings.aperture, settings.distance);
    const auto distortion = interpolateDistortion(settings.lens, settings.focal);
    const auto tca = interpolateTca(settings.lens, settings.focal);
    if (vignetting)
        if (auto refused = refusedCorrection("vignetting", vignetting->terms, settings.focal)) return refused;
    if (distortion)
        if (auto refused = refusedCorrection("distortion", distortion->terms, settings.focal)) return refused;
    if (tca)
        if (auto refused = refusedCorrection("TCA", tca->terms, settings.focal)) return refused;

    if (vignetting) {
        correctVignetting(picture, *vignetting);
        summary.vignettingCorrected = true;
    }
    if (distortion || tca) {
        picture = correctGeometry(picture, distortion, tca);
        summary.distortionCorrected = distortion.has_value();
        summary.tcaCorrected = tca.has_value();
    }
    return std::nullopt;
}

RenderOutcome render(const RenderRequest& request, const std::string& pngPath) {
    if (request.develop == nullptr) return failed("no develop object given");
    if (request.sensor == nullptr) return failed("no sensor buffer given: unpack the develop object first");
    const DVKRawDevelop& develop = *request.develop;
    if (std::string problem = layoutProblem(develop); !problem.empty()) return failed(std::move(problem));
    if (pngPath.empty()) return failed("no output path given");

    RenderOutcome outcome;
    RenderSummary& summary = outcome.summary;
    const Progress& progress = request.progress;
    report(progress, 0.0, "levels");

    const bool fourChannels = develop.rawDataType() == common::kFourChannelRawData;
    const CfaPattern pattern(develop);
    const bool monochrome = !fourChannels && pattern.monochrome();
    std::string error;
    const auto levels = sensorLevels(develop, request.whiteBalance, monochrome, error);
    if (!levels) return failed(std::move(error));

    report(progress, 0.1, "demosaic");
    LinearImage picture;
    if (fourChannels) {
        picture = fourChannelPicture(develop, request.sensor, *levels);
        summary.demosaic = "none";
    } else {
        picture = demosaic(develop, request.sensor, pattern, *levels, progress);
        summary.demosaic = monochrome ? "none" : (develop.filters() == common::kXTransPattern ? "x-trans average" : "bilinear");
    }

    report(progress, 0.55, "colour");
    if (!monochrome) cameraToLinearSrgb(picture, develop.colorMatrix());

    if (request.lens) {
        report(progress, 0.65, "lens corrections");
        if (auto refused = correctLens(picture, *request.lens, summary)) return failed(std::move(*refused));
    }

    report(progress, 0.85, "orientation");
    RgbBytes bytes{picture.width, picture.height, encodeSrgb(picture)};
    picture = LinearImage();  // no longer needed: keep the peak down while writing
    bytes = orient(std::move(bytes), develop.orientation());
    summary.width = bytes.width;
    summary.height = bytes.height;

    report(progress, 0.9, "writing");
    if (auto writeError = writePngAtomically(pngPath, bytes.width, bytes.height, bytes.samples))
        return failed(std::move(*writeError));
    report(progress, 1.0, "done");
    outcome.ok = true;
    return outcome;
}

}  // namespace

RenderOutcome renderToPng(const RenderRequest& request, const std::string& pngPath) {
    try {
        return render(request, pngPath);
    } catch (const std::bad_alloc&) {
        return failed("not enough memory to render a picture of this size");
    } catch (const std::exception& e) {
        return failed(std::string("rendering failed: ") + e.what());
    }
}

}  // namespace render
