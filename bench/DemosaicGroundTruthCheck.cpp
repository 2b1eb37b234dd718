// The develop object's reading of a ground-truth mosaic, compared with what
// was written (see DemosaicGroundTruthCheck.h).

#include "DemosaicGroundTruthCheck.h"

#include <Common/RawKinds.h>
#include <Dravik/DVKRawDevelop.h>

#include <algorithm>
#include <cmath>

namespace bench {

// Reopens a written mosaic DNG with the develop object and returns the first difference found as
// text, or an empty string when there is none. The checks go from opening and unpacking through
// size, colour pattern, levels and balance to the samples. The last one walks the sensor buffer as
// one flat run, which relies on the earlier check that the raw width equals the written width and
// the margins are 0.
std::string mosaicReadBackFault(const std::filesystem::path& path, const tests::helpers::DngDescription& written) {
    DVKRawDevelop develop;
    if (!develop.setupWithRawFile(path.string())) return "the develop object does not open it";
    const std::uint16_t* sensor = develop.unpack();
    if (sensor == nullptr) return "the develop object does not unpack it";
    if (develop.imageWidth() != written.width || develop.imageHeight() != written.height ||
        develop.rawWidth() != written.width || develop.marginTop() != 0 || develop.marginLeft() != 0)
        return "its size or margins differ from what was written";

    // The description must have both cfa and whiteLevel set, as mosaicDng leaves them.
    const auto& cfa = *written.cfa;
    if (cfa.rows == 6) {
        if (develop.filters() != common::kXTransPattern || develop.rawDataType() != common::kXTransMosaicRawData)
            return "it is not read as an X-Trans mosaic";
        const std::vector<std::uint8_t> cells = develop.xtransData();
        if (!std::equal(cfa.colours.begin(), cfa.colours.end(), cells.begin())) return "its X-Trans cells differ";
    } else {
        for (unsigned row = 0; row < 2; ++row)
            for (unsigned column = 0; column < 2; ++column) {
                // Each cell takes two bits: row 1, column 0 shifts by 4 and so reads bits 4 and 5.
                // A second green, 3, is compared as 1.
                unsigned c = static_cast<unsigned>(develop.filters() >> ((((row << 1) & 14) | (column & 1)) << 1) & 3);
                if ((c == 3 ? 1 : c) != cfa.colours[row * 2 + column]) return "its Bayer cells differ";
            }
    }
    const simd_ushort4 black = develop.cblack();
    if (black[0] != 0 || black[1] != 0 || black[2] != 0 || black[3] != 0) return "its black level is not 0";
    if (develop.white() != *written.whiteLevel) return "its white level is " + std::to_string(develop.white());
    const simd_float4 balance = develop.whiteBalance();
    for (int c = 0; c < 3; ++c)
        if (std::fabs(balance[c] - 1.0f) > 1e-6f) return "its as-shot balance is not 1 1 1";
    if (!std::equal(written.samples.begin(), written.samples.end(), sensor)) return "its samples differ";
    return {};
}

}  // namespace bench
