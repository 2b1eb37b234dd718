#pragma once
// Linear sRGB rows (the rendering's working values) to the samples of a
// picture file: into the output space, clamped, through its transfer curve.

#include <Render/PictureOutput.h>

#include <cstddef>
#include <cstdint>

namespace render {

class OutputEncoding {
public:
    OutputEncoding(OutputColourSpace space, unsigned bits);

    OutputColourSpace space() const { return space_; }
    unsigned bits() const { return bits_; }

    // `linear` holds 3 floats a pixel, linear sRGB primaries, any value:
    // negative (outside sRGB's gamut) and above 1 are clamped in the output
    // space after the matrix, NaN gives 0. `out` takes 3 samples a pixel.
    // Either overload works whatever bits() says; bits() tells which one the
    // file wants.
    void encodeRow(const float* linear, std::size_t pixels, std::uint8_t* out) const;
    void encodeRow(const float* linear, std::size_t pixels, std::uint16_t* out) const;

private:
    OutputColourSpace space_;
    unsigned bits_;
    bool identity_;     // sRGB: no matrix
    float matrix_[9];   // linear sRGB -> the space's linear RGB, row-major
    const std::uint8_t* table8_;
    float scale8_;      // table8_ has scale8_ + 1 entries over [0, 1]
    const float* table16_;
};

}  // namespace render
