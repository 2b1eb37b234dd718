#include "LookChoice.h"

#include "CameraLookFit.h"
#include "PreviewImage.h"
#include "ReducedPicture.h"

#include <algorithm>

namespace render {
namespace {

// The develop object reads 0 when the file gives no baseline exposure.
ChosenLook standard(const DVKRawDevelop& develop, std::string reason) {
    const float baseline = develop.baselineExposure();
    return ChosenLook{Look::standard, standardLook(baseline != 0 ? std::optional<float>(baseline) : std::nullopt),
                      std::move(reason)};
}

// The small picture is reduced to about twice the preview's size, so that
// registration and area resampling onto the preview's grid have detail to work
// with, within bounds that keep it cheap.
std::uint32_t reducedSide(const PreviewImage& preview) {
    return std::clamp<std::uint32_t>(2 * std::max(preview.width, preview.height), 256, 1536);
}

}  // namespace

ChosenLook chooseLook(const RenderRequest& request, const CfaPattern& pattern, const SensorLevels& levels,
                      unsigned threads) {
    const DVKRawDevelop& develop = *request.develop;
    switch (request.look) {
    case Look::plain:
        return ChosenLook{Look::plain, std::nullopt, "asked for: scene-linear, no tone curve"};
    case Look::standard:
        return standard(develop, "asked for");
    case Look::camera:
        break;
    }
    if (!request.preview) return standard(develop, "the camera look needs the shot's preview, and there is none");
    const PreviewReading preview = readPreviewImage(*request.preview);
    if (!preview.ok) return standard(develop, "the shot's preview cannot be read: " + preview.error);
    const LinearImage picture =
        reducedPicture(develop, request.sensor, pattern, levels, reducedSide(preview.image), threads);
    CameraLookFit fit = fitCameraLook(picture, develop.orientation(), preview.image, threads);
    if (!fit.look) return standard(develop, std::move(fit.reason));
    if (request.whiteBalanceChosen) fit.look->redBalance = fit.look->blueBalance = 1.0f;
    return ChosenLook{Look::camera, std::move(fit.look), std::move(fit.reason)};
}

}  // namespace render
