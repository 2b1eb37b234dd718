#pragma once

#include <Platform/Bundle.h>
#include <Platform/DeclarativeView.h>
#include <Platform/Image.h>

#include <memory>
#include <optional>
#include <string_view>

namespace platform::ui {

// A picture of a bundle's asset catalog: `Assets/<name>.png`, with variants
// for two and three pixels a point named `<name>@2x.png` and `<name>@3x.png`.
struct ImageAsset {
    std::shared_ptr<const Image> image;
    double scale = 1;  // pixels per point
    Size pointSize() const;
};

// The variant made for `displayScale` pixels a point, else the sharpest one;
// nothing when the bundle has no such asset or it cannot be decoded.
std::optional<ImageAsset> imageAssetNamed(std::string_view name, double displayScale = 3,
                                          const Bundle& bundle = Bundle::mainBundle());

} // namespace platform::ui
