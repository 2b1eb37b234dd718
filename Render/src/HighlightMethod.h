#pragma once
// What becomes of samples the sensor clipped, before the demosaic reads them.

#include "MosaicArea.h"

#include <array>
#include <cstdint>
#include <string>

namespace render {

class HighlightMethod {
public:
    virtual ~HighlightMethod() = default;

    // The name the rendering reports.
    virtual const std::string& name() const = 0;

    // How many pixels around an area the method reads.
    virtual std::uint32_t margin() const = 0;

    // Replaces the clipped samples of `area` in `values` (the samples of
    // `mosaic`, which holds `area` grown by margin() on every side, cut to
    // the picture) with what the unclipped ones say they were. `saturation`
    // is the level each colour clipped at (colour 1 the lower of the two
    // greens'). Samples outside `area` may be left changed or not. Called from
    // several threads at once, on separate mosaics.
    virtual void reconstruct(float* values, const MosaicArea& mosaic, const Area& area,
                             const std::array<float, 3>& saturation) const = 0;
};

}  // namespace render
