// The develop object's white-balance conversions: the display model for
// four-channel (linear) raw data, the spectral model through the camera
// matrices for every other kind.

#include <Dravik/ColorTemperature.h>
#include <Dravik/DVKRawDevelop.h>

#include <Common/RawKinds.h>

#include "ColorTemperatureSinglePrecision.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

// Centre and height of the display model's temperature bump.
constexpr double kShiftCentre = 5400;
constexpr double kShiftHeight = 1000;
// A green multiplier below this is no basis for normalising.
constexpr double kGreenFloor = 1e-4;

// Stands in for a temperature, tint or multiplier that cannot be worked out because a camera
// matrix is unusable.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One NaN or infinite entry rejects the matrix at once, and so does a matrix of nothing but zeros.
// Rank is not examined: a single non-zero entry is enough to pass.
template <std::size_t Rows, std::size_t Columns>
bool isUsableMatrix(const float (&matrix)[Rows][Columns]) {
    bool anyNonZero = false;
    for (const auto& row : matrix)
        for (float value : row) {
            if (!std::isfinite(value)) return false;
            if (value != 0) anyNonZero = true;
        }
    return anyNonZero;
}

// (red/g, 1, blue/g, 1) where g is the green multiplier, or 1 below the floor.
simd_float4 normalisedToGreen(const double* multipliers) {
    // Multipliers 2, 0.5, 1.5 become 4, 1, 3, 1. A green of 0.00005 or a negative one is replaced
    // by 1, so red and blue pass through undivided. A NaN green fails the comparison and turns red
    // and blue into NaN.
    const double green = multipliers[1] < kGreenFloor ? 1.0 : multipliers[1];
    return {{static_cast<float>(multipliers[0] / green), 1, static_cast<float>(multipliers[2] / green), 1}};
}

simd_float2 temperatureAndTint(double temperature, double tint) {
    return {{static_cast<float>(temperature), static_cast<float>(tint)}};
}

// The display model's bump of up to +1000 K centred on 5400 K, falling to 0 at
// the nearer bound's distance from the centre.
double displayShift(float temperature, float lowestTemperature, float highestTemperature) {
    const double below = kShiftCentre - static_cast<double>(lowestTemperature);
    const double above = static_cast<double>(highestTemperature) - kShiftCentre;
    // Bounds that do not straddle the centre (or are NaN) leave no room for a bump.
    if (!(below > 0) || !(above > 0)) return 0;
    // The nearer bound sets the half-width on both sides. With bounds 2000 and 10000 the reach is
    // 3400, so 3700 K lies at distance 0.5 and gets about 707 K.
    const double reach = below < above ? below : above;
    const double distance = std::fabs(static_cast<double>(temperature) - kShiftCentre) / reach;
    // A NaN temperature fails this comparison and gets no shift.
    return distance < 1 ? kShiftHeight * std::cos(distance * std::numbers::pi / 2) : 0;
}

} // namespace

simd_float2 DVKRawDevelop::kelvinTemperatureFromWhiteBalanceMultiplier(simd_float4 multiplier) const {
    const float lowT = lowestTemperature();
    const float highT = highestTemperature();
    const float lowTint = lowestTint();
    const float highTint = highestTint();
    double temperature = 0;
    double tint = 0;

    // This branch comes before the matrix check, so four-channel data needs no camera matrices.
    if (rawDataType() == common::kFourChannelRawData) {
        float lanes[3] = {multiplier[0], multiplier[1], multiplier[2]};
        mul2temp_display(lanes, &temperature, &tint, lowT, highT, lowTint, highTint);
        return temperatureAndTint(temperature, tint);
    }

    // Only xyz_cam_ is used below, but both matrices must be usable, the same condition as in the
    // opposite conversion.
    if (!isUsableMatrix(cam_xyz_) || !isUsableMatrix(xyz_cam_)) return {{kNaN, kNaN}};
    float lanes[4] = {multiplier[0], multiplier[1], multiplier[2], multiplier[3]};
    float xyzCam[3][4];
    // The members are const in this method, so the conversion gets a copy. The byte count is that
    // of the local 3 x 4 array, whose shape must match the member's.
    std::memcpy(xyzCam, xyz_cam_, sizeof xyzCam);
    mul2temp(lanes, &temperature, &tint, xyzCam, lowT, highT, lowTint, highTint);
    return temperatureAndTint(temperature, tint);
}

simd_float4 DVKRawDevelop::whiteBalanceMultiplierFromKelvinTemperature(float kelvinTemperature, float tint) const {
    const float lowT = lowestTemperature();
    const float highT = highestTemperature();
    const float lowTint = lowestTint();
    const float highTint = highestTint();

    if (rawDataType() == common::kFourChannelRawData) {
        // The sum is formed in double and rounded to float once.
        float shifted = dravik::detail::roundToSingle(static_cast<double>(kelvinTemperature) +
                                                      displayShift(kelvinTemperature, lowT, highT));
        // The bump can push a temperature past its bound: with bounds 2000 and 6000, 5400 K
        // becomes 6400 K and is cut back to 6000.
        if (shifted < lowT) shifted = lowT;
        if (shifted > highT) shifted = highT;
        double multipliers[3];
        temp2mul_display(shifted, tint, multipliers, lowT, highT, lowTint, highTint);
        return normalisedToGreen(multipliers);
    }

    // Green and the fourth lane stay 1 even on failure, so callers must test red or blue for NaN.
    if (!isUsableMatrix(cam_xyz_) || !isUsableMatrix(xyz_cam_)) return {{kNaN, 1, kNaN, 1}};
    float camXyz[4][3];
    std::memcpy(camXyz, cam_xyz_, sizeof camXyz);
    double multipliers[4];
    // This model is given the temperature bounds but no tint bounds. Of its four multipliers,
    // normalisedToGreen() reads the first three.
    temp2mul(kelvinTemperature, tint, multipliers, camXyz, lowT, highT);
    return normalisedToGreen(multipliers);
}

// Neither branch needs the camera matrices, so there is no NaN exit here. The fourth lane of the
// colour is ignored.
simd_float2 DVKRawDevelop::kelvinTemperatureFromRGBColor(simd_float4 color) const {
    const float lowT = lowestTemperature();
    const float highT = highestTemperature();
    const float lowTint = lowestTint();
    const float highTint = highestTint();
    double rgb[3] = {color[0], color[1], color[2]};
    double temperature = 0;
    double tint = 0;
    if (rawDataType() == common::kFourChannelRawData)
        rgb2temp_proraw(rgb, &temperature, &tint, lowT, highT, lowTint, highTint);
    else
        rgb2temp(rgb, &temperature, &tint, lowT, highT, lowTint, highTint);
    return temperatureAndTint(temperature, tint);
}

// Uses the same conversion whatever the raw data kind, and reads only the first three lanes of the
// gray.
simd_float4 DVKRawDevelop::AWBMultiplierFromGrayRGB(simd_float4 grayRGB) const {
    double rgb[3] = {grayRGB[0], grayRGB[1], grayRGB[2]};
    double multipliers[3];
    awb_proraw(rgb, multipliers, lowestTemperature(), highestTemperature(), lowestTint(), highestTint());
    return normalisedToGreen(multipliers);
}
