#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// CIE tables of the spectral white-balance model, 5 nm apart. Rows are found
// by index, (wavelength - first wavelength) / 5; the wavelength column only
// documents the row.
namespace dravik::detail {

struct SpectralRow {
    std::uint64_t wavelength;
    double values[3];
};

inline constexpr std::size_t kObserverRows = 81;
inline constexpr std::uint64_t kObserverFirstWavelength = 380;
inline constexpr std::size_t kDaylightRows = 107;
inline constexpr std::uint64_t kDaylightFirstWavelength = 300;
inline constexpr std::uint64_t kTableStep = 5;

extern const std::array<SpectralRow, kObserverRows> cie_1931_std_colorimetric_observer;
extern const std::array<SpectralRow, kDaylightRows> cie_daylight_components;

} // namespace dravik::detail
