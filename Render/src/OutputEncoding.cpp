#include "OutputEncoding.h"

#include "ColourSpace.h"
#include "OutputColourSpaces.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace render {
namespace {

std::size_t indexOf(OutputColourSpace space) { return static_cast<std::size_t>(space); }

// 8 bits: the code of linear i / (size - 1), looked up like srgbByte so that
// sRGB gives exactly its codes. A pure power (Adobe RGB) rises so steeply at
// 0 that 65536 steps jump over code 1; 2^18 steps reach every code.
std::size_t eightBitTableSize(OutputColourSpace space) {
    return space == OutputColourSpace::adobeRgb ? std::size_t{1} << 18 : kSrgbTableSize;
}

const std::uint8_t* eightBitTable(OutputColourSpace space) {
    if (space == OutputColourSpace::srgb || space == OutputColourSpace::displayP3) return srgbTable();
    static const std::array<std::vector<std::uint8_t>, 4> tables = [] {
        std::array<std::vector<std::uint8_t>, 4> t;
        for (OutputColourSpace s : {OutputColourSpace::adobeRgb, OutputColourSpace::prophoto}) {
            const std::size_t size = eightBitTableSize(s);
            std::vector<std::uint8_t>& table = t[indexOf(s)];
            table.resize(size);
            for (std::size_t i = 0; i < size; ++i)
                table[i] = static_cast<std::uint8_t>(
                    std::lround(255 * encodeTransfer(s, static_cast<double>(i) / static_cast<double>(size - 1))));
        }
        return t;
    }();
    return tables[indexOf(space)].data();
}

// 16 bits: the curve sampled at every float whose low 15 mantissa bits are
// 0 (256 points an octave, from 2^-40 to 1) and interpolated linearly in
// between, indexed by the float's bits. Steps that grow with the value
// follow the curves' steep dark ends: the interpolation stays within 0.03 of
// a code, and every value below 2^-40 encodes to 0 on every curve (a pure
// 2.2 power reaches half a code only at about 2^-37).
constexpr int kMantissaShift = 15;
constexpr std::uint32_t kLowestExponent = 127 - 40;
constexpr std::uint32_t kFirstIndex = (kLowestExponent << 23) >> kMantissaShift;
constexpr std::uint32_t kLastIndex = std::bit_cast<std::uint32_t>(1.0f) >> kMantissaShift;
constexpr std::size_t kSixteenBitTableSize = kLastIndex - kFirstIndex + 2;  // one beyond 1.0 to interpolate towards
constexpr float kFractionScale = 1.0f / (1u << kMantissaShift);

const float* sixteenBitTable(OutputColourSpace space) {
    static const std::array<std::vector<float>, 4> tables = [] {
        std::array<std::vector<float>, 4> t;
        for (OutputColourSpace s : {OutputColourSpace::srgb, OutputColourSpace::displayP3, OutputColourSpace::adobeRgb,
                                    OutputColourSpace::prophoto}) {
            std::vector<float>& table = t[indexOf(s)];
            table.resize(kSixteenBitTableSize);
            for (std::size_t i = 0; i < kSixteenBitTableSize; ++i) {
                const auto bits = static_cast<std::uint32_t>((kFirstIndex + i) << kMantissaShift);
                const double linear = std::min<double>(std::bit_cast<float>(bits), 1.0);
                table[i] = static_cast<float>(65535 * encodeTransfer(s, linear));
            }
        }
        return t;
    }();
    return tables[indexOf(space)].data();
}

// std::max(0, NaN) is 0: NaN lands at 0.
inline float clamp01(float v) { return std::min(std::max(0.0f, v), 1.0f); }

inline std::uint16_t sixteenBitCode(const float* __restrict table, float linear) {
    const auto bits = std::bit_cast<std::uint32_t>(clamp01(linear));
    const std::uint32_t index = std::max(bits >> kMantissaShift, kFirstIndex) - kFirstIndex;
    const float fraction = static_cast<float>(bits & ((1u << kMantissaShift) - 1)) * kFractionScale;
    const float low = table[index], high = table[index + 1];
    return static_cast<std::uint16_t>(low + fraction * (high - low) + 0.5f);
}

}  // namespace

OutputEncoding::OutputEncoding(OutputColourSpace space, unsigned bits)
    : space_(space),
      bits_(bits),
      identity_(space == OutputColourSpace::srgb),
      matrix_{},
      table8_(eightBitTable(space)),
      scale8_(static_cast<float>(eightBitTableSize(space) - 1)),
      table16_(sixteenBitTable(space)) {
    const Matrix3& m = linearSrgbToSpace(space);
    for (int i = 0; i < 9; ++i) matrix_[i] = static_cast<float>(m[i]);
}

void OutputEncoding::encodeRow(const float* linear, std::size_t pixels, std::uint8_t* out) const {
    const std::uint8_t* __restrict table = table8_;
    const float scale = scale8_;
    const auto code = [&](float v) { return table[static_cast<std::size_t>(clamp01(v) * scale + 0.5f)]; };
    if (identity_) {
        for (std::size_t i = 0; i < pixels * 3; ++i) out[i] = code(linear[i]);
        return;
    }
    const float* m = matrix_;
    for (std::size_t p = 0; p < pixels; ++p, linear += 3, out += 3) {
        const float r = linear[0], g = linear[1], b = linear[2];
        out[0] = code(m[0] * r + m[1] * g + m[2] * b);
        out[1] = code(m[3] * r + m[4] * g + m[5] * b);
        out[2] = code(m[6] * r + m[7] * g + m[8] * b);
    }
}

void OutputEncoding::encodeRow(const float* linear, std::size_t pixels, std::uint16_t* out) const {
    const float* __restrict table = table16_;
    if (identity_) {
        for (std::size_t i = 0; i < pixels * 3; ++i) out[i] = sixteenBitCode(table, linear[i]);
        return;
    }
    const float* m = matrix_;
    for (std::size_t p = 0; p < pixels; ++p, linear += 3, out += 3) {
        const float r = linear[0], g = linear[1], b = linear[2];
        out[0] = sixteenBitCode(table, m[0] * r + m[1] * g + m[2] * b);
        out[1] = sixteenBitCode(table, m[3] * r + m[4] * g + m[5] * b);
        out[2] = sixteenBitCode(table, m[6] * r + m[7] * g + m[8] * b);
    }
}

}  // namespace render
