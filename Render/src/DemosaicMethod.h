#pragma once
// A demosaic method: the three colours of every pixel of an area from the
// levelled mosaic samples around it.

#include "CfaPattern.h"
#include "MosaicArea.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace render {

class DemosaicMethod {
public:
    virtual ~DemosaicMethod() = default;

    // The name the rendering reports, which also selects the method.
    virtual const std::string& name() const = 0;

    // How many pixels around an area the method reads.
    virtual std::uint32_t margin() const = 0;

    // The smallest picture side the method works on; smaller pictures are
    // left to the weighted average.
    virtual std::uint32_t smallestSide() const { return 1; }

    // Writes the area's pixels, 3 floats each (R, G, B), row by row into
    // `out`. `mosaic` holds `area` grown by margin() on every side, cut to the
    // picture. Called from several threads at once.
    virtual void demosaic(const MosaicArea& mosaic, const Area& area, float* out) const = 0;
};

// The method named `name` for `pattern`, or null with the reason in `error`
// when there is no such method or it cannot demosaic that pattern. "auto" is
// the best method for the pattern.
std::unique_ptr<DemosaicMethod> makeDemosaicMethod(std::string_view name, const CfaPattern& pattern,
                                                   std::string& error);

// What "auto" chooses for a pattern (the name).
std::string automaticDemosaicName(const CfaPattern& pattern);

// Every name makeDemosaicMethod knows besides "auto".
std::vector<std::string> knownDemosaicNames();

}  // namespace render
