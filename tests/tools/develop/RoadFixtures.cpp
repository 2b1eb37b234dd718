/*
 * Builds the lens archive and the raw shot that the road tests share. The two are tied by name:
 * the shot's EXIF lens make and model repeat the strings of the calibrated lens, so they must
 * change together. The shot's 25 mm and f/5.6 fall between calibration points, so a correction for
 * it has to be derived from neighbouring entries.
 */
#include "RoadFixtures.h"

#include <Lenticor/LTLenticor.h>

namespace tests::tools::develop {

using namespace tests::helpers;

namespace {

LTLensCalibDistortionAttr distortionAt(float focal) {
    LTLensCalibDistortionAttr attr;
    attr.setModel(3);
    attr.setFocal(focal);
    attr.setRealFocal(focal);
    attr.setTerms(std::vector<float>{0.01f, -0.02f, 0.005f});
    return attr;
}

LTLensCalibTCAAttr tcaAt(float focal) {
    LTLensCalibTCAAttr attr;
    attr.setModel(1);
    attr.setFocal(focal);
    attr.setTerms(std::vector<float>{1.0002f, 0.9998f});
    return attr;
}

LTLensCalibVignettingAttr vignettingAt(float focal, float aperture, float distance) {
    LTLensCalibVignettingAttr attr;
    attr.setModel(1);
    attr.setFocal(focal);
    attr.setAperture(aperture);
    attr.setDistance(distance);
    attr.setTerms(std::vector<float>{-0.3f, 0.1f, -0.05f});
    return attr;
}

} // namespace

LTLens calibratedLens() {
    LTLens lens;
    lens.setMaker("Tessera");
    lens.setModel("Tessera 10-50mm f/2.8");
    lens.setMinFocal(10);
    lens.setMaxFocal(50);
    lens.setMinAperture(2.8f);
    lens.setMaxAperture(22);
    lens.setDistortionCorr(std::vector{distortionAt(12), distortionAt(20), distortionAt(30), distortionAt(40)});
    lens.setTcaCorr(std::vector{tcaAt(12), tcaAt(40)});
    std::vector<LTLensCalibVignettingAttr> vignetting;
    for (float aperture : {2.8f, 4.0f, 8.0f})
        for (float distance : {1.0f, 10.0f}) vignetting.push_back(vignettingAt(20, aperture, distance));
    // No f/4 entries here, unlike at 20 mm, so the grid is uneven: f/5.6 lies between f/4 and f/8
    // at 20 mm but between f/2.8 and f/8 at 30 mm.
    for (float aperture : {2.8f, 8.0f})
        for (float distance : {1.0f, 10.0f}) vignetting.push_back(vignettingAt(30, aperture, distance));
    lens.setVignettingCorr(vignetting);
    return lens;
}

// The second lens covers 35 mm only, so it matches neither the shot's lens name nor its 25 mm.
void writeLensArchive(const std::filesystem::path& archive) {
    LTLens other;
    other.setMaker("Lumen");
    other.setModel("Lumen 35mm F2.8");
    other.setMinFocal(35);
    other.setMaxFocal(35);
    other.setDistortionCorr(std::vector{distortionAt(35)});
    LTLenticor(archive.string()).archiveLenses({other, calibratedLens()});
}

DngDescription shotDng() {
    DngDescription d = bayerDng();
    // One sample per pixel: a test that changes the width or height must replace the samples too.
    d.samples = rampSamples(std::size_t{d.width} * d.height);
    // The neutral is the camera's response to white, so its reciprocals are the channel gains:
    // 1/2, 1 and 4/5 give 2, 1 and 1.25.
    d.asShotNeutral = std::vector<Rational>{{1, 2}, {1, 1}, {4, 5}};
    d.colorMatrix1 = std::vector<SignedRational>{{7034, 10000}, {-1804, 10000}, {-1014, 10000},
                                                 {-4420, 10000}, {12564, 10000}, {2058, 10000},
                                                 {-851, 10000},  {1994, 10000},  {5758, 10000}};
    d.calibrationIlluminant1 = 21;
    d.exif.iso = 200;
    d.exif.exposureTime = Rational{1, 125};
    d.exif.fNumber = Rational{56, 10};
    d.exif.focalLength = Rational{25, 1};
    d.exif.lensMake = "Tessera";
    d.exif.lensModel = "Tessera 10-50mm f/2.8";
    d.preview = JpegPreview{64, 48, false, false};
    return d;
}

} // namespace tests::tools::develop
