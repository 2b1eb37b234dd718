#pragma once
// Directional demosaic for 6 x 6 patterns of the X-Trans kind. The direction
// is chosen as in the homogeneity-directed scheme of Hirakawa and Parks (IEEE
// Trans. Image Processing 14(3), 2005), carried from Bayer's two directions to
// four; red and blue come last by residual interpolation (Kiku, Monno, Tanaka
// and Okutomi, ICIP 2013 and IEEE Trans. Image Processing 25(3), 2016), its
// guided filter fitted to whichever samples of a colour a window holds, so
// that it needs no Bayer layout:
//
//  1. Green at each red or blue sample along each of four directions
//     (horizontal, vertical, both diagonals), interpolated between the
//     nearest green samples on either side along that line: X-Trans has one
//     within two pixels on both sides in every direction.
//  2. Red and blue of every pixel in each direction's picture from colour
//     differences (red - green, blue - green) at the red and blue samples of
//     the 5 x 5 neighbourhood, which vary far less than the colours
//     themselves; each estimate kept within the range of those samples, which
//     stops the overshoot where fine detail defeats the differences.
//  3. Each direction's picture judged by its homogeneity: how many of a
//     pixel's neighbours lie within a small distance of it in lightness and
//     in colour, the distances set by the most homogeneous direction there;
//     summed over 3 x 3 pixels, the best directions are averaged.
//  4. The green of red and blue samples refined once from the chosen
//     picture's colour differences at the greens beside them (the correction
//     a Laplacian gives on Bayer).
//  5. Red and blue by residual interpolation with that green as the guide:
//     over every 7 x 7 window a linear fit of the colour's samples to green,
//     each pixel the mean of the fits around it, plus what the fits miss at
//     the nearby samples, interpolated as the differences were.

#include "DemosaicMethod.h"

#include <array>
#include <string>
#include <vector>

namespace render {

class XTransDirectionalDemosaic final : public DemosaicMethod {
public:
    explicit XTransDirectionalDemosaic(const CfaPattern& pattern);

    const std::string& name() const override { return name_; }
    std::uint32_t margin() const override;
    std::uint32_t smallestSide() const override { return 12; }
    void demosaic(const MosaicArea& mosaic, const Area& area, float* out) const override;

    struct Tap {
        int dy;
        int dx;
        float weight;
    };
    // What a pattern cell needs, its offsets measured in pixels.
    struct CellPlan {
        unsigned colour = 1;
        // Per direction, the two green samples the green is interpolated
        // between (empty for a green cell).
        std::array<std::array<Tap, 2>, 4> green{};
        // Per colour, the samples of that colour whose colour differences give
        // the colour here (empty for the cell's own colour).
        std::array<std::vector<Tap>, 3> difference;
        // The green neighbours whose colour differences refine a red or blue cell's green.
        std::vector<Tap> refine;
    };

private:
    CfaPattern pattern_;
    std::string name_ = "x-trans-directional";
    std::vector<CellPlan> plans_;  // 36, row by row
};

// Whether `pattern` is of the X-Trans kind: 6 x 6, every row and column of it
// holding all three colours, and more than half of it green.
bool isXTransLike(const CfaPattern& pattern);

}  // namespace render
