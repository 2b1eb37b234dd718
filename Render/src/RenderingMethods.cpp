/*
 * Turns the requested names into method objects, which the returned struct owns; the pointers
 * forCamera hands out last only as long as it does.
 */
#include "RenderingMethods.h"

#include "HighlightMethods.h"
#include "WeightedAverageDemosaic.h"

#include <Common/RawKinds.h>

#include <algorithm>

namespace render {

std::string RenderingMethods::highlightsName() const {
    // Tested first because `highlights` is null both without a mosaic and when clipping.
    if (!mosaic) return "none";
    return highlights ? "reconstructed" : "clipped";
}

std::optional<RenderingMethods> renderingMethods(const DVKRawDevelop& develop, const CfaPattern& pattern,
                                                 std::string_view demosaic, Highlights highlights,
                                                 std::uint32_t width, std::uint32_t height, std::string& error) {
    RenderingMethods methods;
    methods.mosaic = develop.rawDataType() != common::kFourChannelRawData && !pattern.monochrome();
    if (!methods.mosaic) {
        // Nothing to demosaic, but a name that means nothing is still refused.
        const auto known = knownDemosaicNames();
        if (demosaic != "auto" && std::find(known.begin(), known.end(), demosaic) == known.end()) {
            // Called only for the message it leaves in `error`; its result is dropped.
            makeDemosaicMethod(demosaic, pattern, error);
            return std::nullopt;
        }
        return methods;
    }
    methods.demosaic = makeDemosaicMethod(demosaic, pattern, error);
    if (!methods.demosaic) return std::nullopt;
    // The named method is made first even for a tiny picture, so a bad name fails at any size and
    // smallestSide can be asked.
    if (std::min(width, height) < methods.demosaic->smallestSide())
        methods.demosaic = std::make_unique<WeightedAverageDemosaic>(pattern);
    methods.highlights = makeHighlightMethod(highlights);
    return methods;
}

}  // namespace render
