#pragma once
// The weighted average of each colour's samples around a pixel: bilinear
// interpolation on a Bayer pattern, the same average on any other pattern.
//
// Each missing colour of a pixel is the average of that colour's samples in
// the 3 x 3 neighbourhood, those sharing an edge with the pixel weighted
// twice. Where the 3 x 3 neighbourhood lacks a colour, the plain average of
// the 5 x 5 one, and at the picture's edges the plain average of the
// neighbourhood cut to the picture.

#include "DemosaicMethod.h"

#include <string>
#include <vector>

namespace render {

class WeightedAverageDemosaic final : public DemosaicMethod {
public:
    explicit WeightedAverageDemosaic(const CfaPattern& pattern);

    // "x-trans average" on X-Trans, "bilinear" on any other pattern.
    const std::string& name() const override { return name_; }
    std::uint32_t margin() const override { return 2; }
    void demosaic(const MosaicArea& mosaic, const Area& area, float* out) const override;

private:
    // A pixel's neighbours of other colours, for pixels at least `radius`
    // from every edge: offsets from the pixel and the colour each adds to.
    struct Neighbour {
        int dy;
        int dx;
        float weight;
    };
    struct Neighbourhood {
        std::uint32_t radius = 0;  // 0: some colour is missing even in 5 x 5
        unsigned own = 0;          // the pixel's own colour, measured rather than estimated
        std::vector<Neighbour> byColour[3];  // each colour's samples, row by row
        float reciprocal[3] = {0, 0, 0};     // 1 / the sum of each colour's weights
    };

    Neighbourhood neighbourhoodOf(std::uint32_t row, std::uint32_t column) const;
    float* bayerRow(const MosaicArea& mosaic, const Area& area, std::uint32_t y, float* out) const;
    void edgePixel(const MosaicArea& mosaic, std::uint32_t x, std::uint32_t y, float* out) const;

    CfaPattern pattern_;
    bool bayer_ = false;  // a 2 x 2 Bayer pattern, demosaicked by bayerRow
    std::string name_;
    std::vector<Neighbourhood> neighbourhoods_;  // per pattern cell, row by row
};

// Whether the pattern repeats every two rows and columns with red and blue on
// one diagonal and green on the other.
bool isTwoByTwoBayer(const CfaPattern& pattern);

}  // namespace render
