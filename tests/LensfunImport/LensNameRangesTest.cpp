// Focal and aperture ranges read from lens names as lensfun's database and
// cameras write them.

#include <LensfunImport/LensNameRanges.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using lenticor::import::NumberRange;
using lenticor::import::rangesFromLensName;

// A range runs from the first number to the second, and a single number fills both ends: "24mm"
// gives {24, 24}. Where a slash joins the two, the aperture comes first and the focal length
// second: "2.8-3.5/25-45" gives focal {25, 45} and aperture {2.8, 3.5}.
TEST(LensNameRanges, ReadsFocalAndWidestApertureInTheirUsualForms) {
    const struct {
        std::string name;
        // nullopt means that the name gave no range, which is different from a range of zeros.
        std::optional<NumberRange> focal;
        std::optional<NumberRange> aperture;
    } cases[] = {
        {"Canon EF-S 18-55mm f/3.5-5.6 IS II", NumberRange{18, 55}, NumberRange{3.5f, 5.6f}},
        {"EF-S18-55mm f/4-5.6 IS STM", NumberRange{18, 55}, NumberRange{4, 5.6f}},      // glued to the mount
        {"OLYMPUS M.40-150mm F2.8", NumberRange{40, 150}, NumberRange{2.8f, 2.8f}},     // bare F after the focal
        {"Nikon AF-S Nikkor 24-85 mm f/3.5-4.5G ED VR", NumberRange{24, 85}, NumberRange{3.5f, 4.5f}},
        {"Leica X Vario 18.0-46.0 mm f/3.5-6.4", NumberRange{18, 46}, NumberRange{3.5f, 6.4f}},
        {"Mitakon wide MC f=24mm 1:2.8", NumberRange{24, 24}, NumberRange{2.8f, 2.8f}},
        {"Voigtländer Color-Skopar X 1:2,8/50", NumberRange{50, 50}, NumberRange{2.8f, 2.8f}}, // decimal comma
        {"MC Variozenitar-K 2.8-3.5/25-45", NumberRange{25, 45}, NumberRange{2.8f, 3.5f}},
        {"Carl Zeiss Planar T* 1,4/50 ZF.2", NumberRange{50, 50}, NumberRange{1.4f, 1.4f}},
        // Camera names are not apertures, and combinations give nothing.
        {"DSC-F707 & compatibles (Standard)", std::nullopt, std::nullopt},
        {"FinePix F11 & compatibles (Standard)", std::nullopt, std::nullopt},
        {"Canon EF 70-200mm f/2.8L IS USM + EF 1.4x extender", std::nullopt, std::nullopt},
        {"Canon PowerShot A80 & compatibles, with Tiffen 2x converter", std::nullopt, std::nullopt},
        {"Fisheye", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto ranges = rangesFromLensName(c.name);
        // Two empty optionals are equal, and present ranges are compared without a tolerance here,
        // so "2,8" must become the same float as 2.8f. EXPECT lets the remaining names run after a
        // mismatch.
        EXPECT_EQ(ranges.focal, c.focal) << c.name;
        EXPECT_EQ(ranges.aperture, c.aperture) << c.name;
    }
}

} // namespace
