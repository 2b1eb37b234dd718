// CPSNR and level ratios (see DemosaicQualityScore.h).

#include "DemosaicQualityScore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bench {
namespace {

// The IEC 61966-2-1 curve of a linear value clipped to [0, 1].
double srgbEncoded(double linear) {
    const double v = std::clamp(linear, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// Passes the channel, the truth's value and its index. The callers use that index on the other
// picture too, so both must be interleaved RGB of the same size.
template <typename Visit>
void forEachScoredSample(const TruthPicture& truth, Visit visit) {
    // Adding the border on the left avoids the unsigned wraparound that height - kScoreBorder
    // would give on a tiny picture. A height of 30 visits rows 10 to 19; 20 or less visits none.
    for (std::uint32_t y = kScoreBorder; y + kScoreBorder < truth.height; ++y)
        for (std::uint32_t x = kScoreBorder; x + kScoreBorder < truth.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * truth.width + x) * 3;
            for (std::size_t c = 0; c < 3; ++c) visit(c, truth.rgb[at + c], at + c);
        }
}

}  // namespace

double cpsnr(const TruthPicture& truth, const float* rgb) {
    double sum = 0;
    std::size_t count = 0;
    forEachScoredSample(truth, [&](std::size_t, float expected, std::size_t at) {
        const double d = srgbEncoded(rgb[at]) - srgbEncoded(expected);
        sum += d * d;
        ++count;
    });
    // A picture that is all border has no samples to average, so it gets NaN, not a score.
    if (count == 0) return std::numeric_limits<double>::quiet_NaN();
    const double mse = sum / static_cast<double>(count);
    // With a peak of 1 the PSNR is -10 log10(mse): an error of 0.0001 gives 40 dB. Zero error has
    // no finite value.
    return mse > 0 ? -10 * std::log10(mse) : std::numeric_limits<double>::infinity();
}

std::array<double, 3> meanLevelRatio(const TruthPicture& truth, const float* rgb) {
    std::array<double, 3> picture{}, expected{};
    forEachScoredSample(truth, [&](std::size_t c, float value, std::size_t at) {
        picture[c] += rgb[at];
        expected[c] += value;
    });
    std::array<double, 3> ratio{};
    for (std::size_t c = 0; c < 3; ++c)
        ratio[c] = expected[c] > 0 ? picture[c] / expected[c] : std::numeric_limits<double>::quiet_NaN();
    return ratio;
}

}  // namespace bench
