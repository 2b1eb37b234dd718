#include "UnpackStep.h"

#include <Common/RawKinds.h>

#include <Describe/DevelopDescription.h>

#include <cstdint>
#include <string>
#include <vector>

namespace develop_road {

using nlohmann::ordered_json;

namespace {

// Colour letters of a colour index (0 red, 1 green, 2 blue, 3 second green).
char colourLetter(unsigned index) { return "RGBG"[index & 3]; }

// The colour-filter layout at the visible area's top-left corner, one text per
// row, by the decoder's rule for the `filters` code; null without a mosaic.
ordered_json filterPattern(const DVKRawDevelop& d) {
    const std::uint64_t filters = d.filters();
    if (d.rawDataType() == common::kFourChannelRawData || filters == common::kNoColourFilter) return nullptr;
    ordered_json rows = ordered_json::array();
    if (filters == common::kXTransPattern) {
        const std::vector<std::uint8_t> xtrans = d.xtransData();
        for (std::size_t r = 0; r < 6; ++r) {
            std::string row;
            for (std::size_t c = 0; c < 6; ++c) row += colourLetter(xtrans[r * 6 + c]);
            rows.push_back(row);
        }
        return rows;
    }
    const std::vector<std::uint8_t> cfa = d.cfaData();
    for (std::uint64_t r = 0; r < 2; ++r) {
        std::string row;
        for (std::uint64_t c = 0; c < 2; ++c) {
            unsigned colour;
            if (filters == common::kFullPatternTable)
                colour = cfa[((r + d.marginTop()) % 16) * 16 + (c + d.marginLeft()) % 16];
            else
                colour = static_cast<unsigned>((filters >> ((((2 * r) % 16) + (c % 2)) * 2)) & 3);
            row += colourLetter(colour);
        }
        rows.push_back(row);
    }
    return rows;
}


} // namespace

ordered_json unpackedFields(const std::string& raw, const DVKRawDevelop& develop) {
    const ordered_json all = dravik::cli::describe(raw, develop);
    ordered_json fields;
    for (const char* name : {"rawDataType", "rawWidth", "rawHeight", "imageWidth", "imageHeight", "marginTop",
                             "marginLeft", "filters"})
        fields[name] = all[name];
    fields["pattern"] = filterPattern(develop);
    for (const char* name : {"orientation", "flipped", "bps", "white", "cblack", "dataMaximum", "baselineExposure",
                             "scaleMul", "colorMatrix", "whiteBalance", "deviceMaker", "deviceModel", "lensMake",
                             "lensModel", "focalLen", "focal", "aperture", "ISOSpeed", "shutter", "sensorData"})
        fields[name] = all[name];
    return fields;
}

} // namespace develop_road
