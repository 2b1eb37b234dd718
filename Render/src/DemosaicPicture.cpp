/*
 * Carries out a demosaic request: it checks the input, derives levels and method, then renders the
 * picture in horizontal bands on several threads. The bands share one const CameraPixels and write
 * separate rows of the picture, while pixel buffers and scratch belong to a worker and are reused
 * from band to band. Refusals and standard exceptions come back as an outcome with an error text.
 */
#include <Render/Demosaic.h>

#include "CameraPixels.h"
#include "CfaPattern.h"
#include "DemosaicMethod.h"
#include "LayoutProblem.h"
#include "LargePages.h"
#include "ParallelWork.h"
#include "RenderingMethods.h"
#include "SensorLevels.h"

#include <Common/RawKinds.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace render {
namespace {

DemosaicOutcome failed(std::string error) {
    DemosaicOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

DemosaicOutcome demosaic(const DemosaicRequest& request) {
    if (request.develop == nullptr) return failed("no develop object given");
    if (request.sensor == nullptr) return failed("no sensor buffer given: unpack the develop object first");
    const DVKRawDevelop& develop = *request.develop;
    // The layout is checked before the pattern, the white level or any sample is read, as those
    // steps rely on the develop object's sizes.
    if (std::string problem = layoutProblem(develop); !problem.empty()) return failed(std::move(problem));
    const CfaPattern pattern(develop);
    // The pattern is asked only when the buffer is not four-channel.
    const bool monochrome = develop.rawDataType() != common::kFourChannelRawData && pattern.monochrome();
    const unsigned threads = threadsFor(request.threads);
    std::string error;
    const std::uint32_t white = pictureWhiteLevel(develop, request.sensor, pattern, threads);
    const auto levels = sensorLevels(develop, white, request.whiteBalance, monochrome, error);
    if (!levels) return failed(std::move(error));
    const auto width = static_cast<std::uint32_t>(develop.imageWidth());
    const auto height = static_cast<std::uint32_t>(develop.imageHeight());
    const auto methods = renderingMethods(develop, pattern, request.method, Highlights::clip, width, height, error);
    if (!methods) return failed(std::move(error));
    const CameraPixels camera(develop, request.sensor, pattern, *levels, std::nullopt, methods->forCamera(true));

    DemosaicOutcome outcome;
    outcome.method = camera.demosaicName();
    outcome.picture.width = width;
    outcome.picture.height = height;
    resizeOnLargePages(outcome.picture.samples, static_cast<std::size_t>(width) * height * 3);
    // Six margins per band keep the overlap small: a margin of 20 gives bands of 120 rows, to
    // which 20 rows above and 20 below add a third.
    const std::uint32_t rows = std::max<std::uint32_t>(64, 6 * camera.margin());
    // Rounded up, so the last band may be shorter: 1000 rows in bands of 64 make 16 bands, the
    // last with 40 rows.
    const std::size_t bands = (height + rows - 1) / rows;
    // One buffer per worker, and no more than there are bands; the worker numbers passed to the
    // lambda must stay below this count.
    std::vector<std::vector<float>> pixels(std::min<std::size_t>(threads, bands));
    std::vector<CameraScratch> scratch(pixels.size());
    forEachPiece(bands, threads, [&](std::size_t band, unsigned worker) {
        const auto top = static_cast<std::uint32_t>(band * rows);
        const Area area{0, top, width, std::min(rows, height - top)};
        camera.render(area, pixels[worker], scratch[worker]);
        // The buffer's size, not the area's, decides how much is copied, so render must leave
        // exactly the band's pixels in it or the copy would run into the next band.
        std::memcpy(outcome.picture.pixel(0, top), pixels[worker].data(), pixels[worker].size() * sizeof(float));
    });
    outcome.ok = true;
    return outcome;
}

}  // namespace

std::vector<std::string> demosaicMethodNames() {
    std::vector<std::string> names{"auto"};
    for (std::string& name : knownDemosaicNames()) names.push_back(std::move(name));
    return names;
}

// The handler for bad_alloc has to come first, because it derives from std::exception.
DemosaicOutcome demosaicPicture(const DemosaicRequest& request) {
    try {
        return demosaic(request);
    } catch (const std::bad_alloc&) {
        return failed("not enough memory to demosaic a picture of this size");
    } catch (const std::exception& e) {
        return failed(std::string("the demosaic failed: ") + e.what());
    }
}

}  // namespace render
