#include <Render/Render.h>

#include <Common/NumberText.h>
#include <Common/RawKinds.h>
#include <Lenticor/LTArchiveVerification.h>

#include <Render/LensCorrection.h>
#include <Render/LensInterpolation.h>

#include "CameraPixels.h"
#include "CfaPattern.h"
#include "ExifBlock.h"
#include "LayoutProblem.h"
#include "LookChoice.h"
#include "Orientation.h"
#include "OutputColourSpaces.h"
#include "OutputEncoding.h"
#include "ParallelWork.h"
#include "PictureFile.h"
#include "RenderingMethods.h"
#include "SensorLevels.h"
#include "ShotMetadataOfDevelop.h"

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

// Why the output cannot be written as asked, before anything is rendered.
std::optional<std::string> outputProblem(const PictureOutput& output) {
    if (output.bits != 8 && output.bits != 16)
        return "a picture is written with 8 or 16 bits a sample, not " + std::to_string(output.bits);
    if (output.format == PictureFormat::jpeg && output.bits != 8) return "a JPEG holds 8 bits a sample only";
    if (output.format == PictureFormat::jpeg && (output.quality < 1 || output.quality > 100))
        return "a JPEG's quality is 1 to 100, not " + std::to_string(output.quality);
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
    std::vector<std::uint8_t> encoded8;  // one encoded row, before it is turned into place
    std::vector<std::uint16_t> encoded16;
};

// What becomes of each finished row: the look, the output's colour space and
// depth, and its place in the turned picture.
class PictureFinish {
public:
    PictureFinish(const std::optional<LookParameters>& look, const OutputEncoding& encoding,
                  const Orientation& orientation, std::uint32_t width, EncodedPicture& picture)
        : encoding_(encoding), orientation_(orientation), width_(width), picture_(picture) {
        if (look) look_.emplace(*look);
    }

    // Row y of the picture as shot, 3 floats per pixel, linear sRGB; the
    // look is applied in place.
    void storeRow(std::uint32_t y, float* linear, BandScratch& scratch) const {
        if (look_) look_->apply(linear, width_);
        const std::size_t first = orientation_.outputIndex(0, y) * 3;
        const std::ptrdiff_t step = orientation_.columnStep() * 3;
        if (picture_.bits == 16)
            finish(linear, picture_.samples16.data() + first, step, scratch.encoded16);
        else
            finish(linear, picture_.samples8.data() + first, step, scratch.encoded8);
    }

private:
    template <typename Sample>
    void finish(const float* linear, Sample* first, std::ptrdiff_t step, std::vector<Sample>& encoded) const {
        if (step == 3) {
            encoding_.encodeRow(linear, width_, first);
            return;
        }
        encoded.resize(static_cast<std::size_t>(width_) * 3);
        encoding_.encodeRow(linear, width_, encoded.data());
        const Sample* from = encoded.data();
        for (std::uint32_t x = 0; x < width_; ++x, from += 3) {
            Sample* out = first + static_cast<std::ptrdiff_t>(x) * step;
            out[0] = from[0], out[1] = from[1], out[2] = from[2];
        }
    }

    std::optional<LookTransform> look_;
    const OutputEncoding& encoding_;
    const Orientation& orientation_;
    std::uint32_t width_;
    EncodedPicture& picture_;
};

class BandRenderer {
public:
    BandRenderer(const CameraPixels& camera, const std::optional<LensGeometry>& geometry, const PictureFinish& finish)
        : camera_(camera),
          geometry_(geometry),
          finish_(finish),
          bandRows_(bandRows(camera.width(), geometry.has_value(), camera.margin())) {}

    std::size_t bands() const { return (camera_.height() + bandRows_ - 1) / bandRows_; }

    void renderBand(std::size_t band, BandScratch& scratch) const {
        const auto top = static_cast<std::uint32_t>(band * bandRows_);
        const std::uint32_t bottom = std::min(camera_.height(), top + bandRows_);
        if (!geometry_) {
            const Area area{0, top, camera_.width(), bottom - top};
            camera_.render(area, scratch.pixels, scratch.camera);
            for (std::uint32_t y = top; y < bottom; ++y)
                finish_.storeRow(y, scratch.pixels.data() + static_cast<std::size_t>(y - top) * camera_.width() * 3, scratch);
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
                finish_.storeRow(y, row, scratch);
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
            finish_.storeRow(y, row, scratch);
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

    const CameraPixels& camera_;
    const std::optional<LensGeometry>& geometry_;
    const PictureFinish& finish_;
    std::uint32_t bandRows_;
};

RenderOutcome render(const RenderRequest& request, const std::string& path) {
    if (request.develop == nullptr) return failed("no develop object given");
    if (request.sensor == nullptr) return failed("no sensor buffer given: unpack the develop object first");
    const DVKRawDevelop& develop = *request.develop;
    if (std::string problem = layoutProblem(develop); !problem.empty()) return failed(std::move(problem));
    if (path.empty()) return failed("no output path given");
    const PictureOutput& output = request.output;
    if (auto problem = outputProblem(output)) return failed(std::move(*problem));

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
    if (geometry && request.autoscale) {
        summary.zoom = autoscaleZoom(*geometry, width, height);
        geometry->zoom(summary.zoom);
    }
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

    report(progress, 0.02, "look");
    ChosenLook look = chooseLook(request, pattern, *levels, threads);
    summary.look = std::string(lookName(look.look));
    summary.lookReason = std::move(look.reason);

    EncodedPicture picture;
    picture.width = summary.width;
    picture.height = summary.height;
    picture.bits = output.bits;
    const std::size_t samples = static_cast<std::size_t>(width) * height * 3;
    if (output.bits == 16)
        picture.samples16.resize(samples);
    else
        picture.samples8.resize(samples);
    {
        const OutputEncoding encoding(output.colourSpace, output.bits);
        const PictureFinish finish(look.parameters, encoding, orientation, width, picture);
        const BandRenderer bands(camera, geometry, finish);
        // forEachPiece numbers no more workers than there are bands.
        std::vector<BandScratch> scratch(std::min<std::size_t>(threads, bands.bands()));
        const std::string_view stage = geometry || vignetting ? "demosaic, colour, lens corrections" : "demosaic, colour";
        report(progress, 0.05, stage);
        forEachPiece(
            bands.bands(), threads, [&](std::size_t band, unsigned worker) { bands.renderBand(band, scratch[worker]); },
            [&](std::size_t done) { report(progress, 0.05 + 0.6 * static_cast<double>(done) / static_cast<double>(bands.bands()), stage); });
    }

    report(progress, 0.65, "writing");
    const std::vector<std::uint8_t> exif = exifBlock(shotMetadataOf(develop), output.colourSpace);
    if (auto writeError = writePictureAtomically(path, picture, output, iccProfile(output.colourSpace), exif, threads,
                                                 [&](double fraction) { report(progress, 0.65 + 0.35 * fraction, "writing"); }))
        return failed(std::move(*writeError));
    report(progress, 1.0, "done");
    outcome.ok = true;
    return outcome;
}

RenderOutcome guarded(const RenderRequest& request, const std::string& path) {
    try {
        return render(request, path);
    } catch (const std::bad_alloc&) {
        return failed("not enough memory to render a picture of this size");
    } catch (const std::exception& e) {
        return failed(std::string("rendering failed: ") + e.what());
    }
}

}  // namespace

std::string_view lookName(Look look) {
    switch (look) {
    case Look::camera: return "camera";
    case Look::standard: return "standard";
    case Look::plain: return "plain";
    }
    return "plain";
}

RenderOutcome renderToFile(const RenderRequest& request, const std::string& path) { return guarded(request, path); }

RenderOutcome renderToPng(const RenderRequest& request, const std::string& pngPath) {
    RenderRequest png = request;
    png.output.format = PictureFormat::png;
    png.output.bits = 8;
    png.output.colourSpace = OutputColourSpace::srgb;
    return guarded(png, pngPath);
}

}  // namespace render
