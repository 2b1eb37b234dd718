#pragma once
// The camera's own look, read off its embedded preview: one exposure, one
// global tone curve and one saturation that take our picture closest to the
// preview. Global by design: the preview only teaches the look, it is never
// copied into the picture.

#include "Look.h"
#include "PreviewImage.h"

#include <Render/LinearImage.h>

#include <cstdint>
#include <optional>
#include <string>

namespace render {

struct CameraLookFit {
    std::optional<LookParameters> look;  // empty: use the standard look
    // For people: "fitted to the embedded preview (1536 x 1024 JPEG)", or
    // why not (the caller falls back to the standard look).
    std::string reason;
    // How far the fitted look stays from the preview on the cells it was
    // fitted on: mean CIEDE2000 (0 when nothing was fitted).
    double residual = 0;
};

// `picture`: the whole frame as shot (not turned; `orientation` is the develop
// object's code), a few hundred pixels a side, scene-linear, white-balanced,
// in linear sRGB primaries.
// Placing the preview on the picture runs on up to `threads` threads.
CameraLookFit fitCameraLook(const LinearImage& picture, std::int32_t orientation, const PreviewImage& preview,
                            unsigned threads = 1);

}  // namespace render
