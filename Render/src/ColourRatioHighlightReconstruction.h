#pragma once
// Clipped samples rebuilt from the colours that did not clip, on the mosaic.
//
// A clipped sample's colour is estimated at its own position from each other
// colour there (the average of that colour's samples around it) times the
// ratio of the two colours measured on unclipped samples nearby, those nearest
// saturation counting most: at the clip edge they carry the colour of the
// light that clipped. Ratios are gathered on cells of 4 x 4 pixels fixed to
// the picture, smoothed over 5 x 5 cells and read bilinearly between cell
// centres, so that they change smoothly from pixel to pixel and do not depend
// on where a band was cut. Where no ratio was measured within reach, and as
// the guide colours themselves near saturation, the estimate leans to
// neutral: the level of the brightest colour there, a clipped one counting at
// least its saturation. Where every colour clipped that makes the light white
// at the highest saturation level. A sample within 3 % of its colour's
// saturation counts as clipped, as sensors saturate a little below their
// white level. Nothing ends below what the sensor recorded, so a clipped
// colour never falls under its saturation (which would tint the area towards
// its complement), and samples below that 3 % are left alone.
//
// Follows the idea of estimating a clipped region's chroma from its unclipped
// surroundings and applying it to the pixel's unclipped channels (Xu, Doutre
// and Nasiopoulos, Correction of Clipped Pixels in Color Images, IEEE TVCG
// 17(3), 2011), done locally on the sensor's samples before the demosaic.

#include "HighlightMethod.h"

#include <string>

namespace render {

class ColourRatioHighlightReconstruction final : public HighlightMethod {
public:
    const std::string& name() const override { return name_; }
    std::uint32_t margin() const override;
    void reconstruct(float* values, const MosaicArea& mosaic, const Area& area,
                     const std::array<float, 3>& saturation) const override;

private:
    std::string name_ = "colour ratio";
};

}  // namespace render
