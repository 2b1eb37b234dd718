#pragma once
// Where a camera's preview lies on our picture of the same shot: which of the
// eight turns and mirrors, what scale and what offset. Previews are stored
// turned or not whatever the raw says, may crop a margin or have another
// aspect, and have their own tone: the match is made on log luminance with
// normalised correlation, which a monotone tone curve hardly disturbs.

#include <Render/LinearImage.h>

#include <cstdint>
#include <string>

namespace render {

struct PreviewPlacement {
    std::int32_t orientation = 0;  // turns the picture to look like the preview (Orientation's codes)
    double scale = 1.0;            // pixels of the turned picture per preview pixel
    double left = 0.0;             // the preview's top-left corner on the turned picture, in its pixels
    double top = 0.0;
    double correlation = 0.0;      // of log luminance at that place, -1..1
};

struct PreviewRegistration {
    bool ok = false;
    std::string error;  // one line, when !ok: the pictures do not match, or one is flat
    PreviewPlacement placement;
};

// Both images in linear light (RGB). The picture should hold at least a few
// hundred pixels a side, the preview at least 64; registration works on
// small copies of both. Of turns that match about as well, `likelyOrientation`
// (the one the file names) or none is taken. The search runs on up to
// `threads` threads, with the same result on any number.
PreviewRegistration registerPreview(const LinearImage& picture, const LinearImage& preview,
                                    std::int32_t likelyOrientation = 0, unsigned threads = 1);

// The picture seen through the preview: a grid of gridWidth x gridHeight cells
// over the preview's area (previewWidth x previewHeight preview pixels), each
// cell the area average of the picture under it. Cells not wholly on the
// picture are NaN. With the default placement it area-resamples any image.
LinearImage resampleOntoPreview(const LinearImage& picture, const PreviewPlacement& placement,
                                std::uint32_t previewWidth, std::uint32_t previewHeight, std::uint32_t gridWidth,
                                std::uint32_t gridHeight);

// The registration's threshold: a correlation below it is no match.
inline constexpr double kLeastPreviewCorrelation = 0.8;

}  // namespace render
