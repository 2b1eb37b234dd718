#pragma once
// The default Bayer demosaic: green by gradient-based threshold-free
// colour-difference interpolation, then red and blue by residual
// interpolation guided by that green, all in a perceptual (cube-root) scale
// of the samples, where colour differences and residuals stay small in the
// shadows as well as in the highlights.

#include "DemosaicMethod.h"
#include "GradientGreen.h"
#include "ResidualInterpolation.h"

#include <string>

namespace render {

class GbtfResidualDemosaic final : public DemosaicMethod {
public:
    explicit GbtfResidualDemosaic(const CfaPattern& pattern) : pattern_(pattern) {}

    const std::string& name() const override { return name_; }
    // What the green reads plus what red and blue read of the green.
    std::uint32_t margin() const override { return kGradientGreenReach + kResidualReach; }
    // The pattern must repeat inside the picture for the padding around it.
    std::uint32_t smallestSide() const override { return 2; }
    void demosaic(const MosaicArea& mosaic, const Area& area, float* out) const override;

private:
    CfaPattern pattern_;
    std::string name_ = "gbtf-ri";
};

}  // namespace render
