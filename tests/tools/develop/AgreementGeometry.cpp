/*
 * Compares two pictures of one raw file on the sensor positions both show. measureAgreement checks
 * each picture's size against its turned area, intersects the areas and walks the intersection in
 * sensor coordinates. For each position picturePosition finds the pixel in either picture, so
 * different crops and orientations line up. The size check has to come first, because pixel does
 * no bounds check.
 */
#include "AgreementGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tests::tools::develop {

namespace {

struct Position {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

bool turnsSideways(int flip) { return (flip & 4) != 0; }

// The picture position of a sensor position inside the area: the inverse of
// the flip, which reads the picture's (row, column) from the source at
// (column, row) when swapped, mirrored in the source's own size.
Position picturePosition(const OrientedArea& oriented, std::int64_t sensorX, std::int64_t sensorY) {
    std::int64_t column = sensorX - oriented.area.left, row = sensorY - oriented.area.top;
    // Mirroring comes before the swap because it uses the area's unturned size. In a 4x3 area with
    // flip 6, the top left sensor position gets row 2 and, once swapped, lands at x = 2, y = 0:
    // the top right of a 3x4 picture.
    if ((oriented.flip & 2) != 0) row = oriented.area.height - 1 - row;
    if ((oriented.flip & 1) != 0) column = oriented.area.width - 1 - column;
    return turnsSideways(oriented.flip) ? Position{row, column} : Position{column, row};
}

// Returns an empty string when the size fits. A 4x3 area with flip 5 calls for a 3x4 picture.
std::string sizeProblem(const char* which, const RgbPicture& picture, const OrientedArea& oriented) {
    const std::int64_t width = turnsSideways(oriented.flip) ? oriented.area.height : oriented.area.width;
    const std::int64_t height = turnsSideways(oriented.flip) ? oriented.area.width : oriented.area.height;
    if (picture.width == width && picture.height == height) return {};
    return std::string(which) + " picture is " + std::to_string(picture.width) + "x" +
           std::to_string(picture.height) + ", not the " + std::to_string(width) + "x" + std::to_string(height) +
           " of its visible area " + oriented.area.text() + " with flip " + std::to_string(oriented.flip);
}

// The position must lie inside the picture, and samples must hold three bytes for each of its
// pixels.
const std::uint8_t* pixel(const RgbPicture& picture, Position at) {
    const std::size_t index = static_cast<std::size_t>(at.y) * picture.width + static_cast<std::size_t>(at.x);
    return picture.samples.data() + index * 3;
}

} // namespace

std::string SensorArea::text() const {
    return std::to_string(width) + "x" + std::to_string(height) + " at (" + std::to_string(left) + ", " +
           std::to_string(top) + ")";
}

// Codes 0 to 7 pass through as flip bits: 3 mirrors both ways, a half turn, and 6 is a clockwise
// quarter turn. 8 becomes 5, the swap plus mirrored columns, which turns counter-clockwise. Other
// values mean no turn.
int flipOfOrientation(std::int64_t orientation) {
    if (orientation == 8) return 5;
    return orientation >= 0 && orientation <= 7 ? static_cast<int>(orientation) : 0;
}

std::optional<SensorArea> commonArea(const SensorArea& a, const SensorArea& b) {
    const std::int64_t left = std::max(a.left, b.left), top = std::max(a.top, b.top);
    const std::int64_t right = std::min(a.left + a.width, b.left + b.width);
    const std::int64_t bottom = std::min(a.top + a.height, b.top + b.height);
    // Right and bottom are exclusive, so areas that only touch share nothing: columns 0 to 10 and
    // 10 to 20 give no area, while 0 to 10 and 4 to 16 share 6 columns from 4.
    if (right <= left || bottom <= top) return std::nullopt;
    return SensorArea{left, top, right - left, bottom - top};
}

Agreement measureAgreement(const RgbPicture& ours, const OrientedArea& ourArea, const RgbPicture& peer,
                           const OrientedArea& peerArea) {
    Agreement agreement;
    agreement.problem = sizeProblem("our", ours, ourArea);
    if (agreement.problem.empty()) agreement.problem = sizeProblem("the converter's", peer, peerArea);
    // psnr is still 0 on these early returns, so a caller should look at problem before the
    // figures.
    if (!agreement.problem.empty()) return agreement;
    const auto common = commonArea(ourArea.area, peerArea.area);
    if (!common) {
        agreement.problem = "the visible areas " + ourArea.area.text() + " and " + peerArea.area.text() +
                            " do not overlap";
        return agreement;
    }
    agreement.common = *common;

    double squares = 0;
    for (std::int64_t y = common->top; y < common->top + common->height; ++y) {
        for (std::int64_t x = common->left; x < common->left + common->width; ++x) {
            const std::uint8_t* a = pixel(ours, picturePosition(ourArea, x, y));
            const std::uint8_t* b = pixel(peer, picturePosition(peerArea, x, y));
            for (int c = 0; c < 3; ++c) {
                // Both bytes are promoted to int, so the difference can be negative without
                // wrapping.
                const int difference = a[c] - b[c];
                squares += difference * difference;
                agreement.largestDifference = std::max(agreement.largestDifference, std::abs(difference));
            }
        }
    }
    // commonArea never returns an empty area, so the divisor is not zero.
    const double meanSquare = squares / (static_cast<double>(common->width) * static_cast<double>(common->height) * 3);
    // Identical pictures would divide by zero, hence infinity. A difference of 1 in every sample
    // gives a mean square of 1 and about 48.13 dB.
    agreement.psnr = meanSquare == 0 ? std::numeric_limits<double>::infinity()
                                     : 10 * std::log10(255.0 * 255.0 / meanSquare);
    return agreement;
}

} // namespace tests::tools::develop
