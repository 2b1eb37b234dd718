#pragma once
// Known pictures re-mosaiced through a colour pattern, demosaicked and compared
// with themselves: what the demosaic methods' tests share.

#include "MosaicArea.h"

#include <DngWriter.h>
#include <Dravik/DVKRawDevelop.h>
#include <Render/Demosaic.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace tests::render {

using Colour = std::array<double, 3>;
using PictureFunction = std::function<Colour(double x, double y)>;

// The colour clipped to [0, 1] and quantised to 16 bits, as the mosaic stores it.
Colour quantised(const Colour& colour);

// A width x height DNG whose samples are `picture` through `pattern`, white
// at 65535 and balanced 1, 1, 1.
tests::helpers::DngDescription mosaicOf(const PictureFunction& picture, const tests::helpers::CfaPattern& pattern,
                                        std::uint32_t width, std::uint32_t height);

// The fixtures' X-Trans pattern moved by `rows` and `columns`, as a sensor
// whose visible area starts elsewhere in the pattern sees it.
tests::helpers::CfaPattern xtransShifted(unsigned rows, unsigned columns);

// A develop object unpacked from a fixture, kept with its sensor buffer.
struct Unpacked {
    DVKRawDevelop develop;
    const std::uint16_t* sensor = nullptr;
};

// Null when the fixture does not unpack.
std::unique_ptr<Unpacked> unpacked(const tests::helpers::DngDescription& description);

// The whole picture demosaicked by `method` on one thread.
::render::DemosaicOutcome demosaicked(const Unpacked& raw, const std::string& method);

// Mean squared error against the quantised picture over every pixel, edges
// included; a value that is not finite or is negative fails the test.
double meanSquaredError(const ::render::LinearImage& image, const PictureFunction& picture);

// Each area demosaicked from only what the method asks to hold around it must
// give, bit for bit, the pixels of the whole picture demosaicked at once.
void expectAreasGiveTheWholePicture(const Unpacked& raw, const std::string& method,
                                    std::initializer_list<::render::Area> areas);

}  // namespace tests::render
