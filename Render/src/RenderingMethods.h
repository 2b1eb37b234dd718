#pragma once
// The demosaic and highlight methods a request names, made for the sensor.

#include "CameraPixels.h"
#include "CfaPattern.h"
#include "DemosaicMethod.h"
#include "HighlightMethod.h"

#include <Render/Render.h>

#include <Dravik/DVKRawDevelop.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace render {

struct RenderingMethods {
    std::unique_ptr<DemosaicMethod> demosaic;     // null for data without a mosaic
    std::unique_ptr<HighlightMethod> highlights;  // null: clipped
    bool mosaic = false;

    CameraPixelsMethods forCamera(bool cameraColours = false) const {
        return {demosaic.get(), highlights.get(), cameraColours};
    }
    // "reconstructed", "clipped", or "none" for data without a mosaic.
    std::string highlightsName() const;
};

// The methods for a width x height picture of `develop`, or none with the
// reason in `error` (an unknown name, or a method for another pattern). A
// picture too small for the method named is demosaicked by the weighted
// average.
std::optional<RenderingMethods> renderingMethods(const DVKRawDevelop& develop, const CfaPattern& pattern,
                                                 std::string_view demosaic, Highlights highlights,
                                                 std::uint32_t width, std::uint32_t height, std::string& error);

}  // namespace render
