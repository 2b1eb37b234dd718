#pragma once
// The numbers a lens name carries, read the way camera makers write them:
// "EF24-70mm f/2.8L II USM", "FE 85mm F1.8", "OLYMPUS M.17mm F1.8",
// "18.0-140.0 mm f/3.5-5.6", "LEICA DG SUMMILUX 25/F1.4", "XF35mmF1.4 R",
// "smc PENTAX-DA 18-55mm F3.5-5.6 AL WR", "AF Nikkor 50mm 1:1.4D",
// "Summilux-M 1:1.4/50 ASPH.", "Touit 2.8/50M".

#include <optional>
#include <string_view>

namespace lenticor::detail {

struct LensNameNumbers {
    // Focal length in millimetres: both ends for a zoom, the same twice for a prime.
    std::optional<float> shortestFocal;
    std::optional<float> longestFocal;
    // The widest f-number at the shortest and at the longest focal length (the
    // same twice for a constant aperture).
    std::optional<float> widestAperture;
    std::optional<float> widestApertureAtLongest;
};

// What `name` says of its focal range and widest aperture; either part is
// absent when the name does not say it. A focal length is a number (or a
// range) followed by "mm", or directly followed by "/F" and an f-number, or
// following an aperture and "/"; an aperture is "f", "f/" or "1:" followed by
// a number (or a range), or a number directly followed by "/" and a focal
// length.
LensNameNumbers readLensNameNumbers(std::string_view name);

} // namespace lenticor::detail
