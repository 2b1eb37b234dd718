// The rendering's lens corrections against lensfun's own modifier, over every
// lens of the installed database (Debian's liblensfun-data-v1, read by our
// import and by lensfun 0.3.3): where each channel of a corrected pixel is
// drawn from, and the gain vignetting applies, on a 6000 x 4000 picture, at
// every calibration and between calibrations, on the camera the lens was
// calibrated on and on another camera of its mount.
#include <Render/LensCorrection.h>
#include <Render/LensInterpolation.h>

#include <LensfunImport/LensfunImport.h>

#include <lensfun.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace render;
using lenticor::import::kDefaultLensfunDirectory;
using lenticor::import::LensDatabase;

constexpr std::uint32_t kWidth = 6000, kHeight = 4000;
constexpr double kMostPixels = 0.01;  // between source positions
constexpr double kMostGain = 0.001;   // relative, between vignetting gains
constexpr double kFaintest = 0.01;    // brightness relative to the centre's, below which gains are not compared

// Corners, edges, centre and between: 13 x 9 points for the geometry; the
// radial vignetting needs fewer.
std::vector<std::pair<std::uint32_t, std::uint32_t>> grid(std::uint32_t columns, std::uint32_t rows) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> points;
    for (std::uint32_t row = 0; row < rows; ++row)
        for (std::uint32_t column = 0; column < columns; ++column)
            points.emplace_back((kWidth - 1) * column / (columns - 1), (kHeight - 1) * row / (rows - 1));
    return points;
}

// The calibrated values, in order, then the midpoint between each consecutive pair.
std::vector<float> withMidpoints(const std::set<float>& calibrated) {
    std::vector<float> values(calibrated.begin(), calibrated.end());
    for (auto it = calibrated.begin(); it != calibrated.end() && std::next(it) != calibrated.end(); ++it)
        values.push_back((*it + *std::next(it)) / 2);
    return values;
}

// lensfun keeps blanks around a name, which the import trims.
std::string trimmed(const char* name) {
    std::string text = name != nullptr ? name : "";
    text.erase(text.find_last_not_of(" \t\n") + 1);
    text.erase(0, text.find_first_not_of(" \t\n"));
    return text;
}

// One lens as lensfun reads it, ours of the same names and calibration crop
// factor, and the crop factors to correct at.
struct LensPair {
    const lfLens* theirs = nullptr;
    const LTLens* ours = nullptr;
    const LTLensFit* fit = nullptr;
    std::vector<float> cameraCrops;

    std::string name() const { return trimmed(theirs->Maker) + " / " + trimmed(theirs->Model); }
};

// The worst disagreement of one kind, and where it was.
struct Worst {
    double value = 0;
    std::string where;

    // `place` says where, called only for a new worst.
    template <class Place>
    void note(double disagreement, Place place) {
        if (disagreement > value || std::isnan(disagreement)) {
            value = std::isnan(disagreement) ? std::numeric_limits<double>::infinity() : disagreement;
            where = place();
        }
    }
};

std::string placeOf(const std::string& lens, float crop, std::uint32_t x, std::uint32_t y, const std::string& conditions) {
    std::ostringstream text;
    text << lens << ", camera crop " << crop << ", " << conditions << ", at (" << x << ", " << y << ")";
    return text.str();
}

std::string focalText(float focal) {
    std::ostringstream text;
    text << focal << " mm";
    return text.str();
}

std::string vignettingText(float focal, float aperture, float distance) {
    std::ostringstream text;
    text << focal << " mm, f/" << aperture << ", " << distance << " m";
    return text.str();
}

class LensfunAgreement : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::is_directory(kDefaultLensfunDirectory)) return;
        auto imported = lenticor::import::importLensfunDirectory(kDefaultLensfunDirectory);
        ASSERT_FALSE(imported.failure) << imported.failure->text();
        ours_ = std::make_unique<LensDatabase>(std::move(imported.database));
        theirs_ = std::make_unique<lfDatabase>();
        ASSERT_TRUE(theirs_->LoadDirectory(kDefaultLensfunDirectory.c_str()));
        ASSERT_EQ(ours_->context.lenses.size(), ours_->lenses.size()) << "the import gives no fit beside each lens";
        pairLenses();
    }
    static void TearDownTestSuite() {
        pairs_.clear();
        unpaired_.clear();
        theirs_.reset();
        ours_.reset();
    }
    void SetUp() override {
        if (!ours_) GTEST_SKIP() << kDefaultLensfunDirectory << " is not there (liblensfun-data-v1)";
    }

    // lensfun keeps one lens of a maker, model and crop factor (the last it
    // reads, in the directory's order); among ours of the same names, the one
    // whose calibrated conditions are lensfun's.
    static void pairLenses() {
        std::multimap<std::string, std::size_t> byName;
        for (std::size_t i = 0; i < ours_->lenses.size(); ++i)
            byName.emplace(*ours_->lenses[i].maker() + "#;" + *ours_->lenses[i].model(), i);
        for (const lfLens* const* theirs = theirs_->GetLenses(); *theirs; ++theirs) {
            const lfLens& lens = **theirs;
            const auto [first, last] = byName.equal_range(trimmed(lens.Maker) + "#;" + trimmed(lens.Model));
            LensPair pair;
            pair.theirs = &lens;
            for (auto it = first; it != last; ++it) {
                const LTLensFit& fit = ours_->context.lenses[it->second];
                if (fit.cropFactor != lens.CropFactor || !sameConditions(ours_->lenses[it->second], lens)) continue;
                pair.ours = &ours_->lenses[it->second];
                pair.fit = &fit;
            }
            if (pair.ours == nullptr) {
                unpaired_.push_back(pair.name());
                continue;
            }
            pair.cameraCrops = {lens.CropFactor};
            if (const float other = otherCameraCrop(lens); other > 0) pair.cameraCrops.push_back(other);
            pairs_.push_back(pair);
        }
    }

    // The crop factor of a camera of one of the lens's mounts farthest from
    // the lens's own, or 0 when every such camera shares it.
    static float otherCameraCrop(const lfLens& lens) {
        float chosen = 0;
        double farthest = 0.01;  // a camera within 1 % is the same format
        for (const lfCamera* const* camera = theirs_->GetCameras(); *camera; ++camera) {
            bool fits = false;
            for (char* const* mount = lens.Mounts; mount != nullptr && *mount != nullptr; ++mount)
                fits = fits || ((*camera)->Mount != nullptr && std::string((*camera)->Mount) == *mount);
            const double apart = std::fabs(std::log((*camera)->CropFactor / lens.CropFactor));
            if (fits && apart > farthest) {
                farthest = apart;
                chosen = (*camera)->CropFactor;
            }
        }
        return chosen;
    }

    // The conditions each kind is calibrated at, as sets (lensfun keeps one
    // calibration of each).
    using Conditions = std::set<std::vector<float>>;
    template <class Record>
    static Conditions conditionsOf(const std::optional<std::vector<Record>>& records) {
        Conditions conditions;
        if (!records) return conditions;
        for (const Record& record : *records) {
            if constexpr (std::is_same_v<Record, LTLensCalibVignettingAttr>)
                conditions.insert({record.focal(), record.aperture(), record.distance()});
            else
                conditions.insert({record.focal()});
        }
        return conditions;
    }
    static bool sameConditions(const LTLens& ours, const lfLens& theirs) {
        Conditions distortion, tca, vignetting;
        for (auto c = theirs.CalibDistortion; c != nullptr && *c != nullptr; ++c) distortion.insert({(*c)->Focal});
        for (auto c = theirs.CalibTCA; c != nullptr && *c != nullptr; ++c) tca.insert({(*c)->Focal});
        for (auto c = theirs.CalibVignetting; c != nullptr && *c != nullptr; ++c)
            vignetting.insert({(*c)->Focal, (*c)->Aperture, (*c)->Distance});
        return conditionsOf(ours.distortionCorr()) == distortion && conditionsOf(ours.tcaCorr()) == tca &&
               conditionsOf(ours.vignettingCorr()) == vignetting;
    }

    static std::unique_ptr<LensDatabase> ours_;
    static std::unique_ptr<lfDatabase> theirs_;
    static std::vector<LensPair> pairs_;
    static std::vector<std::string> unpaired_;
};

std::unique_ptr<LensDatabase> LensfunAgreement::ours_;
std::unique_ptr<lfDatabase> LensfunAgreement::theirs_;
std::vector<LensPair> LensfunAgreement::pairs_;
std::vector<std::string> LensfunAgreement::unpaired_;

TEST_F(LensfunAgreement, EveryLensLensfunReadsIsOneOfOurs) {
    std::string missing;
    for (const std::string& name : unpaired_) missing += "\n  " + name;
    EXPECT_TRUE(unpaired_.empty()) << "without a lens of ours:" << missing;
    EXPECT_FALSE(pairs_.empty());
}

// Where green (distortion) and red and blue (TCA on top) of a corrected pixel
// are drawn from, by lensfun and by us. Positions compared are those either
// side draws from the picture: beyond it a source gives black, and lensfun's
// single precision loses hundredths of a pixel thousands of pixels out.
class SourceComparison {
public:
    Worst distortion, tca;
    std::string presence;  // shots corrected by one side only

    // `fit` is ours for `theirs` and `ours`; `name` names the lens.
    void compare(const lfLens& theirs, const LTLens& ours, const LTLensFit& fit, const std::string& name,
                 const std::vector<float>& cameraCrops, float focal) {
        const auto ourDistortion = interpolateDistortion(ours, focal);
        const auto ourTca = interpolateTca(ours, focal);
        for (const float crop : cameraCrops) {
            lfModifier modifier(&theirs, crop, static_cast<int>(kWidth), static_cast<int>(kHeight));
            const int done = modifier.Initialize(&theirs, LF_PF_F32, focal, 0, 0, 1.0f, LF_RECTILINEAR,
                                                 LF_MODIFY_DISTORTION | LF_MODIFY_TCA, false);
            if (((done & LF_MODIFY_DISTORTION) != 0) != ourDistortion.has_value() ||
                ((done & LF_MODIFY_TCA) != 0) != ourTca.has_value()) {
                presence += "\n  " + name + " at " + focalText(focal);
                continue;
            }
            if (!ourDistortion && !ourTca) continue;
            const LensGeometry geometry(LensFrame::forShot(kWidth, kHeight, fit, crop), ourDistortion, ourTca);
            for (const auto& [x, y] : points_) {
                float sources[6];
                if (!modifier.ApplySubpixelGeometryDistortion(static_cast<float>(x), static_cast<float>(y), 1, 1,
                                                              sources)) {
                    presence += "\n  " + name + " at " + focalText(focal) + ": lensfun moved nothing";
                    break;
                }
                const LensGeometry::Sources ourSources = geometry.sourcesOf(x, y);
                for (int c = 0; c < 3; ++c) {
                    const double theirX = sources[2 * c], theirY = sources[2 * c + 1];
                    if (!inPicture(ourSources.x[c], ourSources.y[c]) && !inPicture(theirX, theirY)) continue;
                    const double apart = std::max(std::fabs(ourSources.x[c] - theirX), std::fabs(ourSources.y[c] - theirY));
                    (c == 1 ? distortion : tca).note(apart, [&] { return placeOf(name, crop, x, y, focalText(focal)); });
                }
            }
        }
    }

private:
    static bool inPicture(double x, double y) { return x >= -0.5 && y >= -0.5 && x <= kWidth - 0.5 && y <= kHeight - 0.5; }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> points_ = grid(13, 9);
};

// Distortion and TCA at every calibrated focal length and halfway between
// consecutive ones.
TEST_F(LensfunAgreement, SourcePositionsAreLensfuns) {
    SourceComparison sources;
    for (const LensPair& pair : pairs_) {
        std::set<float> calibrated;
        for (auto c = pair.theirs->CalibDistortion; c != nullptr && *c != nullptr; ++c) calibrated.insert((*c)->Focal);
        for (auto c = pair.theirs->CalibTCA; c != nullptr && *c != nullptr; ++c) calibrated.insert((*c)->Focal);
        for (const float focal : withMidpoints(calibrated))
            sources.compare(*pair.theirs, *pair.ours, *pair.fit, pair.name(), pair.cameraCrops, focal);
    }
    RecordProperty("worstDistortion", std::to_string(sources.distortion.value) + " px, " + sources.distortion.where);
    RecordProperty("worstTca", std::to_string(sources.tca.value) + " px, " + sources.tca.where);
    EXPECT_TRUE(sources.presence.empty()) << "corrected by one side only:" << sources.presence;
    EXPECT_LE(sources.distortion.value, kMostPixels) << "distortion, worst: " << sources.distortion.where;
    EXPECT_LE(sources.tca.value, kMostPixels) << "TCA, worst: " << sources.tca.where;
}

// No lens of the database has its optical centre off the picture's; the
// convention is held to lensfun's with every lens moved off centre.
TEST_F(LensfunAgreement, CentreOffsetsAreLensfuns) {
    SourceComparison sources;
    for (const LensPair& pair : pairs_) {
        lfLens moved(*pair.theirs);
        moved.CenterX = 0.04f;
        moved.CenterY = -0.03f;
        LTLensFit fit = *pair.fit;
        fit.centreX = moved.CenterX;
        fit.centreY = moved.CenterY;
        for (auto c = moved.CalibDistortion; c != nullptr && *c != nullptr; ++c)
            sources.compare(moved, *pair.ours, fit, pair.name(), pair.cameraCrops, (*c)->Focal);
    }
    EXPECT_TRUE(sources.presence.empty()) << "corrected by one side only:" << sources.presence;
    EXPECT_LE(sources.distortion.value, kMostPixels) << "distortion, worst: " << sources.distortion.where;
    EXPECT_LE(sources.tca.value, kMostPixels) << "TCA, worst: " << sources.tca.where;
}

// Vignetting at every calibrated focal length, aperture and distance and
// halfway between each, combined: the gain of a pixel.
//
// Calibrations stretched beyond the corners they were made for (a lens
// calibrated on APS-C, on a full-frame camera) take the polynomial past its
// zero. Where its brightness is below 1 % of the centre's, the gains are not
// compared, only that both sides find it there: at or below 0 lensfun
// multiplies by the negative inverse and clips the pixel to black while ours
// leaves it as it is; just above 0, lensfun's single-precision terms (off by
// a few parts in ten million) decide a gain of hundreds to no better than
// percent.
TEST_F(LensfunAgreement, VignettingGainsAreLensfuns) {
    const auto points = grid(7, 5);
    Worst vignetting;
    std::string presence, faint;
    for (const LensPair& pair : pairs_) {
        std::set<float> focals, apertures, distances;
        for (auto c = pair.theirs->CalibVignetting; c != nullptr && *c != nullptr; ++c) {
            focals.insert((*c)->Focal);
            apertures.insert((*c)->Aperture);
            distances.insert((*c)->Distance);
        }
        const auto focalList = withMidpoints(focals), apertureList = withMidpoints(apertures),
                   distanceList = withMidpoints(distances);
        const VignettingCalibrations calibrations(*pair.ours);
        std::vector<LensFrame> frames;
        for (const float crop : pair.cameraCrops) frames.push_back(LensFrame::forShot(kWidth, kHeight, *pair.fit, crop));
        for (const float focal : focalList)
            for (const float aperture : apertureList)
                for (const float distance : distanceList) {
                    const auto ours = calibrations.at(focal, aperture, distance);
                    for (std::size_t camera = 0; camera < frames.size(); ++camera) {
                        const float crop = pair.cameraCrops[camera];
                        lfModifier modifier(pair.theirs, crop, static_cast<int>(kWidth), static_cast<int>(kHeight));
                        const int done = modifier.Initialize(pair.theirs, LF_PF_F32, focal, aperture, distance, 1.0f,
                                                             LF_RECTILINEAR, LF_MODIFY_VIGNETTING, false);
                        if (((done & LF_MODIFY_VIGNETTING) != 0) != ours.has_value()) {
                            presence += "\n  " + pair.name() + " at " + vignettingText(focal, aperture, distance);
                            continue;
                        }
                        if (!ours) continue;
                        const VignettingField field(frames[camera], *ours);
                        for (const auto& [x, y] : points) {
                            float theirs = 1.0f;
                            ASSERT_TRUE(modifier.ApplyColorModification(&theirs, static_cast<float>(x),
                                                                        static_cast<float>(y), 1, 1,
                                                                        LF_CR_1(INTENSITY), 0));
                            const float factor = field.factorAt(x, y);
                            const auto place = [&] {
                                return placeOf(pair.name(), crop, x, y, vignettingText(focal, aperture, distance));
                            };
                            if (theirs == 0 || theirs > 1 / kFaintest) {
                                if (factor >= kFaintest * (1 + kMostGain)) faint += "\n  " + place();
                                continue;
                            }
                            vignetting.note(std::fabs(1 / (factor * theirs) - 1), place);
                        }
                    }
                }
    }
    RecordProperty("worstVignetting", std::to_string(vignetting.value) + ", " + vignetting.where);
    EXPECT_TRUE(presence.empty()) << "corrected by one side only:" << presence;
    EXPECT_TRUE(faint.empty()) << "below 1 % of the centre's brightness for lensfun only:" << faint;
    EXPECT_LE(vignetting.value, kMostGain) << "vignetting, worst: " << vignetting.where;
}

// The magnification that fills the corners after distortion correction, at
// every calibrated focal length: lensfun's users expect its figure. lensfun's
// is about 0.1 % larger throughout (a margin of its own; ours keeps every
// border pixel's source on the picture already). Fisheyes are left out: their
// circle leaves the corners black at any zoom, and lensfun's estimate from a
// few border points finds other figures there (1.055 for the Sigma 4.5mm,
// where every border pixel is drawn from inside only from 1.62 on).
TEST_F(LensfunAgreement, AutoscaleIsLensfuns) {
    Worst autoscale;
    std::size_t compared = 0;
    for (const LensPair& pair : pairs_) {
        if (pair.theirs->Type != LF_RECTILINEAR) continue;
        for (auto c = pair.theirs->CalibDistortion; c != nullptr && *c != nullptr; ++c) {
            const float focal = (*c)->Focal;
            const auto ours = interpolateDistortion(*pair.ours, focal);
            if (!ours) continue;
            const float crop = pair.cameraCrops.front();
            lfModifier modifier(pair.theirs, crop, static_cast<int>(kWidth), static_cast<int>(kHeight));
            modifier.Initialize(pair.theirs, LF_PF_F32, focal, 0, 0, 1.0f, LF_RECTILINEAR, LF_MODIFY_DISTORTION, false);
            const double theirs = modifier.GetAutoScale(false);
            const LensGeometry geometry(LensFrame::forShot(kWidth, kHeight, *pair.fit, crop), ours, std::nullopt);
            const double zoom = autoscaleZoom(geometry, kWidth, kHeight);
            ++compared;
            autoscale.note(std::fabs(zoom / theirs - 1), [&] {
                return placeOf(pair.name(), crop, 0, 0, focalText(focal)) + ": ours " + std::to_string(zoom) +
                       ", lensfun's " + std::to_string(theirs);
            });
        }
    }
    RecordProperty("worstAutoscale", std::to_string(autoscale.value) + ", " + autoscale.where);
    EXPECT_GT(compared, 100u);
    EXPECT_LE(autoscale.value, 0.002) << "autoscale, worst: " << autoscale.where;
}

}  // namespace
