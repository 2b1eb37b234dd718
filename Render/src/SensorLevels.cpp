#include "SensorLevels.h"

#include <algorithm>
#include <cmath>

namespace render {

std::optional<SensorLevels> sensorLevels(const DVKRawDevelop& develop, simd_float4 whiteBalance, bool monochrome,
                                         std::string& error) {
    const std::uint32_t white = develop.white();
    if (white == 0) {
        error = "the white level is 0: nothing to scale the samples to";
        return std::nullopt;
    }
    std::array<float, 4> multipliers{1, 1, 1, 1};
    if (!monochrome) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (!std::isfinite(whiteBalance[c]) || whiteBalance[c] <= 0) {
                error = "the white-balance multipliers must be positive numbers";
                return std::nullopt;
            }
        }
        // The fourth lane is the second green of a Bayer sensor; absent, it is green.
        const float fourth = std::isfinite(whiteBalance[3]) && whiteBalance[3] > 0 ? whiteBalance[3] : whiteBalance[1];
        multipliers = {whiteBalance[0], whiteBalance[1], whiteBalance[2], fourth};
        const float green = multipliers[1];
        for (float& m : multipliers) m /= green;
    }

    // The white level counts from the black common to all channels (the
    // smallest); a channel with more black has that much less room above it.
    const simd_ushort4 cblack = develop.cblack();
    const std::uint16_t commonBlack = std::min({cblack[0], cblack[1], cblack[2], cblack[3]});
    SensorLevels levels;
    for (std::size_t c = 0; c < 4; ++c) {
        const double room = static_cast<double>(white) + commonBlack - cblack[c];
        levels.black[c] = cblack[c];
        levels.gain[c] = static_cast<float>(multipliers[c] / (room > 0 ? room : white));
    }
    // Clipping every channel where the weakest multiplier takes a saturated
    // sample keeps blown highlights neutral.
    levels.clip = *std::min_element(multipliers.begin(), multipliers.end());
    return levels;
}

}  // namespace render
