#pragma once
// Pictures and sensor samples of known content for the rendering tests.

#include <Render/LensModel.h>
#include <Render/LinearImage.h>
#include <DngWriter.h>

#include <array>
#include <cstdint>
#include <optional>

namespace tests::render {

// Raw samples of `description` (mosaic or three samples per pixel) in which the
// rectangle at (left, top) of the given size holds `perColour` (red, green, blue)
// and the rest `background`.
std::vector<std::uint16_t> patchSamples(const tests::helpers::DngDescription& description,
                                        std::array<std::uint16_t, 3> background, std::uint32_t left,
                                        std::uint32_t top, std::uint32_t width, std::uint32_t height,
                                        std::array<std::uint16_t, 3> perColour);

inline std::vector<std::uint16_t> uniformSamples(const tests::helpers::DngDescription& description,
                                                 std::array<std::uint16_t, 3> perColour) {
    return patchSamples(description, perColour, 0, 0, 0, 0, perColour);
}

// A grid of soft lines (1 on a line, falling to 0 within two pixels) every
// `spacing` pixels, centred on the picture's centre.
float gridValue(double x, double y, double centreX, double centreY, double spacing);

// The grid as the lens would have drawn it: each channel is the straight grid
// seen through the forward model (distortion for all, TCA on top for red and
// blue), so that correcting it must give the straight grid back. The models'
// radii lie in `frame`, by default the picture's own format.
::render::LinearImage distortedGrid(std::uint32_t width, std::uint32_t height, double spacing, const ::render::DistortionTerms& distortion,
                          const ::render::TcaTerms& tca);
::render::LinearImage distortedGrid(std::uint32_t width, std::uint32_t height, double spacing,
                                    const ::render::DistortionTerms& distortion, const ::render::TcaTerms& tca,
                                    const ::render::LensFrame& frame);
::render::LinearImage straightGrid(std::uint32_t width, std::uint32_t height, double spacing);

// Mean absolute difference of two pictures of the same size over the pixels
// at least `border` pixels from every edge.
double meanDifference(const ::render::LinearImage& a, const ::render::LinearImage& b, std::uint32_t border);

} // namespace tests::render
