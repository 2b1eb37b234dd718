// The focal range and widest aperture in lens names as camera makers write them.

#include "LensNameNumbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

using lenticor::detail::readLensNameNumbers;

struct NameCase {
    const char* name;
    std::optional<float> shortest, longest, widest, widestAtLongest;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }
};

const std::optional<float> none;

class LensNameNumbers : public testing::TestWithParam<NameCase> {};

TEST_P(LensNameNumbers, ReadsFocalRangeAndWidestAperture) {
    const NameCase& c = GetParam();
    const auto numbers = readLensNameNumbers(c.name);
    EXPECT_EQ(numbers.shortestFocal, c.shortest);
    EXPECT_EQ(numbers.longestFocal, c.longest);
    EXPECT_EQ(numbers.widestAperture, c.widest);
    EXPECT_EQ(numbers.widestApertureAtLongest, c.widestAtLongest);
}

INSTANTIATE_TEST_SUITE_P(
    Lenticor, LensNameNumbers,
    testing::Values(
        // Spaces or none between the mount letters, the focal length and the aperture.
        NameCase{"EF24-70mm f/2.8L II USM", 24, 70, 2.8f, 2.8f},
        NameCase{"EF-S18-55mm f/3.5-5.6 IS STM", 18, 55, 3.5f, 5.6f},
        NameCase{"Canon EF-S 18-55mm f/3.5-5.6", 18, 55, 3.5f, 5.6f},
        NameCase{"RF24-105mm F4 L IS USM", 24, 105, 4, 4},
        NameCase{"XF35mmF1.4 R", 35, 35, 1.4f, 1.4f},
        NameCase{"XF18-55mmF2.8-4 R LM OIS", 18, 55, 2.8f, 4},
        NameCase{"FE 85mm F1.8", 85, 85, 1.8f, 1.8f},
        NameCase{"E 18-55mm F3.5-5.6 OSS", 18, 55, 3.5f, 5.6f},
        NameCase{"OLYMPUS M.17mm F1.8", 17, 17, 1.8f, 1.8f},
        NameCase{"M.ZUIKO DIGITAL ED 12-40mm F2.8 PRO", 12, 40, 2.8f, 2.8f},
        // Decimals, the Nikon DNG form and the "1:" form.
        NameCase{"18.0-140.0 mm f/3.5-5.6", 18, 140, 3.5f, 5.6f},
        NameCase{"AF Nikkor 50mm 1:1.4D", 50, 50, 1.4f, 1.4f},
        NameCase{"1 NIKKOR VR 10-30mm f/3.5-5.6", 10, 30, 3.5f, 5.6f},
        // Panasonic writes the focal length and "/F" without "mm".
        NameCase{"LEICA DG SUMMILUX 25/F1.4", 25, 25, 1.4f, 1.4f},
        NameCase{"LUMIX G VARIO 14-42/F3.5-5.6 II", 14, 42, 3.5f, 5.6f},
        // Leica and Zeiss put the aperture first and the focal length after "/".
        NameCase{"Summilux-M 1:1.4/50 ASPH.", 50, 50, 1.4f, 1.4f},
        NameCase{"Super-Vario-Elmar-TL  1:3.5-4.5 / 11-23 ASPH.", 11, 23, 3.5f, 4.5f},
        NameCase{"Touit 2.8/50M", 50, 50, 2.8f, 2.8f},
        // Codes and series numbers are no focal lengths.
        NameCase{"SP 24-70mm F/2.8 Di VC USD A007", 24, 70, 2.8f, 2.8f},
        NameCase{"35mm F1.4 DG HSM | Art 012", 35, 35, 1.4f, 1.4f},
        NameCase{"28-75mm F/2.8 Di III RXD (A036)", 28, 75, 2.8f, 2.8f},
        NameCase{"smc PENTAX-DA 18-55mm F3.5-5.6 AL WR", 18, 55, 3.5f, 5.6f},
        // Names that say nothing, or only part of it.
        NameCase{"Fisheye", none, none, none, none},
        NameCase{"Canon EF 50mm", 50, 50, none, none},
        NameCase{"AF-S Nikkor f/2.8", none, none, 2.8f, 2.8f},
        NameCase{"", none, none, none, none}));

}  // namespace
