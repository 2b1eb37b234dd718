#include <Render/Render.h>

#include <Common/NumberText.h>
#include <Common/RawKinds.h>
#include <Lenticor/LTArchiveVerification.h>

#include <Render/LensCorrection.h>
#include <Render/LensInterpolation.h>

#include "CameraPixels.h"
#include "CfaPattern.h"
#include "ColourSpace.h"
#include "LayoutProblem.h"
#include "Orientation.h"
#include "ParallelWork.h"
#include "PictureFile.h"
#include "RenderingMethods.h"
#include "SensorLevels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Why the interpolated terms of one kind of correction cannot be applied.
std::optional<std::string> refusedCorrection(std::string_view kind, std::span<const float> terms, float focal) {
    auto problem = unusableTerms(terms);
    if (!problem) return std::nullopt;
    return "the lens's " + std::string(kind) + " correction at " + common::decimalText(common::shortestDecimal(focal)) +
           " mm cannot be applied: " + *problem + ", where a calibration's terms are finite and within ±" +
           common::decimalText(LTLargestPlausibleTerm);
}

// The lens corrections interpolated for the shot, checked before anything
// is applied: terms that are not finite or absurdly large (a damaged
// calibration) are refused, and the caller fails the rendering rather than
// write a picture warped by garbage.
struct LensCorrections {
    std::optional<VignettingTerms> vignetting;
    std::optional<DistortionTerms> distortion;
    std::optional<TcaTerms> tca;
    bool geometry() const { return distortion.has_value() || tca.has_value(); }
};

std::optional<std::string> interpolateCorrections(const LensSettings& settings, LensCorrections& corrections) {
    corrections.vignetting = interpolateVignetting(settings.lens, settings.focal, settings.aperture, settings.distance);
    corrections.distortion = interpolateDistortion(settings.lens, settings.focal);
    corrections.tca = interpolateTca(settings.lens, settings.focal);
    if (corrections.vignetting)
        if (auto refused = refusedCorrection("vignetting", corrections.vignetting->terms, settings.focal)) return refused;
    if (corrections.distortion)
        if (auto refused = refusedCorrection("distortion", corrections.distortion->terms, settings.focal)) return refused;
    if (corrections.tca)
        if (auto refused = refusedCorrection("TCA", corrections.tca->terms, settings.focal)) return refused;
    return std::nullopt;
}

// Rows of the picture rendered together. Without a lens geometry a band's
// rows are all it reads, and a band small enough to stay in the processor's
// cache (about 1 MiB of floats, at least 16 rows so that the two rows read
// above and below each band stay a small share) is fastest; a corrected band
// also reads the rows the lens bent into it, which many rows amortise.
// A band also reads `margin` rows above and below it for the demosaic and
// the highlights, and is made at least six times as tall as that so that
// those rows stay a small share of the work.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;

std::uint32_t bandRows(std::uint32_t width, bool geometry, std::uint32_t margin) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 * sizeof(float);
    const std::uint32_t rows =
        geometry ? 64 : static_cast<std::uint32_t>(std::clamp<std::size_t>(kBandBytes / rowBytes, 16, 64));
    return std::max(rows, 6 * margin);
}

// Memory one thread reuses from band to band.
struct BandScratch {
    CameraScratch camera;
    std::vector<float> pixels;
    std::vector<float> row;  // one corrected row, 3 floats per pixel
    std::vector<double> sourceX;
    std::vector<double> sourceY;
};

class BandRenderer {
public:
    BandRenderer(const CameraPixels& camera, const std::optional<LensGeometry>& geometry, const Orientation& orientation,
                 std::vector<std::uint8_t>& picture)
        : camera_(camera),
          geometry_(geometry),
          orientation_(orientation),
          picture_(picture),
          bandRows_(bandRows(camera.width(), geometry.has_value(), camera.margin())) {}

    std::size_t bands() const { return (camera_.height() + bandRows_ - 1) / bandRows_; }

    void renderBand(std::size_t band, BandScratch& scratch) const {
        const auto top = static_cast<std::uint32_t>(band * bandRows_);
        const std::uint32_t bottom = std::min(camera_.height(), top + bandRows_);
        if (!geometry_) {
            const Area area{0, top, camera_.width(), bottom - top};
            camera_.render(area, scratch.pixels, scratch.camera);
            for (std::uint32_t y = top; y < bottom; ++y)
                storeRow(y, scratch.pixels.data() + static_cast<std::size_t>(y - top) * camera_.width() * 3);
            return;
        }
        // The band's edges give the rows and columns the lens drew it from
        // (a radial map keeps them outermost); should a lens map fold inward,
        // a sample outside them is caught and the band rendered again from
        // the area every sample reads.
        Area source = sourceArea(top, bottom, true);
        camera_.render(source, scratch.pixels, scratch.camera);
        if (!sampleBand(top, bottom, source, scratch)) {
            source = sourceArea(top, bottom, false);
            camera_.render(source, scratch.pixels, scratch.camera);
            sampleBand(top, bottom, source, scratch);
        }
    }

private:
    // Corrects rows [top, bottom) from `pixels`, the picture as shot over
    // `source`; false as soon as a sample lies outside it.
    bool sampleBand(std::uint32_t top, std::uint32_t bottom, const Area& source, BandScratch& scratch) const {
        const std::uint32_t width = camera_.width(), height = camera_.height();
        const PictureWindow window{scratch.pixels.data(), source.left, source.top, source.width, source.height, width, height};
        scratch.row.resize(static_cast<std::size_t>(width) * 3);
        float* row = scratch.row.data();
        if (geometry_->channelsApart()) {
            for (std::uint32_t y = top; y < bottom; ++y) {
                for (std::uint32_t x = 0; x < width; ++x) {
                    const LensGeometry::Sources sources = geometry_->sourcesOf(x, y);
                    for (int c = 0; c < 3; ++c) {
                        const auto at = sampleFootprint(width, height, sources.x[c], sources.y[c]);
                        if (at && !holds(window, *at)) return false;
                        row[x * 3 + c] = at ? sampleChannel(window, *at, c) : 0.0f;
                    }
                }
                storeRow(y, row);
            }
            return true;
        }
        scratch.sourceX.resize(width);
        scratch.sourceY.resize(width);
        for (std::uint32_t y = top; y < bottom; ++y) {
            geometry_->greenSourcesOfRow(y, width, scratch.sourceX.data(), scratch.sourceY.data());
            for (std::uint32_t x = 0; x < width; ++x) {
                const auto at = sampleFootprint(width, height, scratch.sourceX[x], scratch.sourceY[x]);
                float* out = row + static_cast<std::size_t>(x) * 3;
                if (!at) {
                    out[0] = out[1] = out[2] = 0.0f;
                    continue;
                }
                if (!holds(window, *at)) return false;
                samplePixel(window, *at, out);
            }
            storeRow(y, row);
        }
        return true;
    }

    // The area of the picture as shot that the samples of rows [top, bottom)
    // of the corrected picture read: from the band's edges only, or from every
    // pixel of it.
    Area sourceArea(std::uint32_t top, std::uint32_t bottom, bool edgesOnly) const {
        const std::uint32_t width = camera_.width(), height = camera_.height();
        std::uint32_t left = width, right = 0, first = height, last = 0;
        const auto include = [&](std::uint32_t x, std::uint32_t y) {
            const LensGeometry::Sources sources = geometry_->sourcesOf(x, y);
            for (int c = 0; c < 3; ++c) {
                const auto at = sampleFootprint(width, height, sources.x[c], sources.y[c]);
                if (!at) continue;
                left = std::min(left, at->x0);
                right = std::max(right, at->x1);
                first = std::min(first, at->y0);
                last = std::max(last, at->y1);
            }
        };
        for (std::uint32_t y = top; y < bottom; ++y) {
            if (edgesOnly && y != top && y + 1 != bottom) {
                include(0, y);
                include(width - 1, y);
                continue;
            }
            for (std::uint32_t x = 0; x < width; ++x) include(x, y);
        }
        if (left > right || first > last) return Area{};  // every sample falls outside: black
        return Area{left, first, right - left + 1, last - first + 1};
    }

    // Row y of the corrected picture, 3 floats per pixel, into the turned
    // picture as 8-bit sRGB.
    void storeRow(std::uint32_t y, const float* linear) const {
        std::uint8_t* first = picture_.data() + orientation_.outputIndex(0, y) * 3;
        const std::ptrdiff_t step = orientation_.columnStep() * 3;
        for (std::uint32_t x = 0; x < camera_.width(); ++x, linear += 3) {
            std::uint8_t* out = first + static_cast<std::ptrdiff_t>(x) * step;
            for (int c = 0; c < 3; ++c) out[c] = srgbByte(srgb_, linear[c]);
        }
    }

    const CameraPixels& camera_;
    const std::uint8_t* srgb_ = srgbTable();
    const std::optional<LensGeometry>& geometry_;
    const Orientation& orientation_;
    std::vector<std::uint8_t>& picture_;
    std::uint32_t bandRows_;
};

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
    const unsigned threads = threadsFor(request.threads);
    summary.threads = threads;
    std::string error;
    const std::uint32_t white = pictureWhiteLevel(develop, request.sensor, pattern, threads);
    const auto levels = sensorLevels(develop, white, request.whiteBalance, monochrome, error);
    if (!levels) return failed(std::move(error));

    const auto width = static_cast<std::uint32_t>(develop.imageWidth());
    const auto height = static_cast<std::uint32_t>(develop.imageHeight());
    LensCorrections corrections;
    if (request.lens)
        if (auto refused = interpolateCorrections(*request.lens, corrections)) return failed(std::move(*refused));
    const LensFrame frame = request.lens ? LensFrame::forShot(width, height, request.lens->fit, request.lens->cameraCropFactor)
                                         : LensFrame::forPicture(width, height);
    std::optional<VignettingField> vignetting;
    if (corrections.vignetting) vignetting.emplace(frame, *corrections.vignetting);
    std::optional<LensGeometry> geometry;
    if (corrections.geometry()) geometry.emplace(frame, corrections.distortion, corrections.tca);
    summary.vignettingCorrected = corrections.vignetting.has_value();
    summary.distortionCorrected = corrections.distortion.has_value();
    summary.tcaCorrected = corrections.tca.has_value();

    const auto methods = renderingMethods(develop, pattern, request.demosaic, request.highlights, width, height, error);
    if (!methods) return failed(std::move(error));
    const CameraPixels camera(develop, request.sensor, pattern, *levels, vignetting, methods->forCamera());
    summary.demosaic = camera.demosaicName();
    summary.highlights = methods->highlightsName();
    const Orientation orientation(width, height, develop.orientation());
    summary.width = orientation.outputWidth();
    summary.height = orientation.outputHeight();

    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * height * 3);
    {
        const BandRenderer bands(camera, geometry, orientation, picture);
        // forEachPiece numbers no more workers than there are bands.
        std::vector<BandScratch> scratch(std::min<std::size_t>(threads, bands.bands()));
        const std::string_view stage = geometry || vignetting ? "demosaic, colour, lens corrections" : "demosaic, colour";
        report(progress, 0.05, stage);
        forEachPiece(
            bands.bands(), threads, [&](std::size_t band, unsigned worker) { bands.renderBand(band, scratch[worker]); },
            [&](std::size_t done) { report(progress, 0.05 + 0.6 * static_cast<double>(done) / static_cast<double>(bands.bands()), stage); });
    }

    report(progress, 0.65, "writing");
    PictureOutput png;
    png.format = PictureFormat::png;
    png.pngCompression = request.compression;
    const EncodedPicture encoded{summary.width, summary.height, 8, std::move(picture), {}};
    if (auto writeError = writePictureAtomically(pngPath, encoded, png, {}, {}, threads,
                                                 [&](double fraction) { report(progress, 0.65 + 0.35 * fraction, "writing"); }))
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
