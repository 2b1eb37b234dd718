// The calibrations the lens step reports as taking part in the rendering.
#include "NearestCalibrations.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using develop_road::withNearestCalibrations;

// Only the focal length differs between these calibrations, as it is what the tests select and
// compare by.
LTLensCalibDistortionAttr distortionAt(float focal) {
    LTLensCalibDistortionAttr attr;
    attr.setModel(1);
    attr.setFocal(focal);
    attr.setRealFocal(focal);
    attr.setTerms(std::vector<float>{0.01f});
    return attr;
}

LTLensCalibVignettingAttr vignettingAt(float focal, float aperture) {
    LTLensCalibVignettingAttr attr;
    attr.setModel(1);
    attr.setFocal(focal);
    attr.setAperture(aperture);
    attr.setDistance(10);
    attr.setTerms(std::vector<float>{-0.1f, 0, 0});
    return attr;
}

// Calibrated at 10, 14, 18, 24, 35, 50 and 70 mm, out of order, 24 mm twice.
LTLens zoom() {
    LTLens lens;
    std::vector<LTLensCalibDistortionAttr> distortion;
    for (float focal : {24.0f, 10.0f, 70.0f, 14.0f, 35.0f, 18.0f, 50.0f, 24.0f}) distortion.push_back(distortionAt(focal));
    lens.setDistortionCorr(distortion);
    // The two lie at the ends of the zoom range and on both sides of f/5.6, the aperture used
    // below.
    lens.setVignettingCorr(std::vector{vignettingAt(10, 4), vignettingAt(70, 8)});
    return lens;
}

// A multiset ignores the order of the list but still counts 24 mm twice; an absent list gives an
// empty set, which equals none of the expected ones.
std::multiset<float> focalsOf(const std::optional<std::vector<LTLensCalibDistortionAttr>>& list) {
    std::multiset<float> focals;
    if (list)
        for (const auto& attr : *list) focals.insert(attr.focal());
    return focals;
}

TEST(NearestCalibrations, KeepTheSplinesNeighbours) {
    // Equal focal lengths count as one neighbour: for 28 mm the two below are 18 and 24, the
    // latter with both its calibrations, and the two above are 35 and 50.
    const struct {
        float focal;
        std::multiset<float> kept;
    } shots[] = {
        {28, {18, 24, 24, 35, 50}},  // two on each side
        {12, {10, 14, 18}},          // one below
        {60, {35, 50, 70}},          // one above
        {24, {24, 24}},              // on a calibration: that one alone
        {8, {10}},                   // beyond the range: the nearest
        {105, {70}},
    };
    for (const auto& shot : shots)
        EXPECT_EQ(focalsOf(withNearestCalibrations(zoom(), shot.focal, 5.6f).distortionCorr()), shot.kept)
            << shot.focal << " mm";
}

TEST(NearestCalibrations, KeepEveryVignettingCalibrationOnlyWhenTheApertureIsKnown) {
    // Both stay although neither was made at 28 mm: vignetting calibrations are not narrowed by
    // focal length.
    EXPECT_EQ(withNearestCalibrations(zoom(), 28, 5.6f).vignettingCorr()->size(), 2u);
    // An aperture of 0 stands for unknown; the list is then absent, not present and empty.
    EXPECT_FALSE(withNearestCalibrations(zoom(), 28, 0).vignettingCorr().has_value());
    // A lens without distortion calibrations stays without them.
    EXPECT_FALSE(withNearestCalibrations(LTLens{}, 28, 5.6f).distortionCorr().has_value());
}

} // namespace
